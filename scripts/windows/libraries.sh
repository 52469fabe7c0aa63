# How each library of recipe.txt is cross-built into the prefix $P. Sourced by build-windows.sh,
# which sets P (prefix), S (unpacked sources), B (build folders), J (jobs) and HOST. One function
# per source package, named build_<source> with dashes and dots as underscores; all static.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cross_env() {
  export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib NM=$HOST-nm
  export STRIP=$HOST-strip WINDRES=$HOST-windres RC=$HOST-windres
  export PKG_CONFIG="$here/pkg-config-static" PKG_CONFIG_LIBDIR="$P/lib/pkgconfig" PKG_CONFIG_PATH=
  export CPPFLAGS="-I$P/include" LDFLAGS="-L$P/lib" CFLAGS="-O2" CXXFLAGS="-O2"
}

# Tools that run during a build (SQLite's generator, ICU's data tools) are built for this machine.
native() {
  env -u CC -u CXX -u AR -u RANLIB -u NM -u STRIP -u WINDRES -u RC -u PKG_CONFIG -u PKG_CONFIG_LIBDIR \
    -u CPPFLAGS -u LDFLAGS -u CFLAGS -u CXXFLAGS "$@"
}

fresh() { rm -rf "$B/$1" && mkdir -p "$B/$1" && cd "$B/$1"; }

autotools() {
  local src=$1 name=$2
  shift 2
  fresh "$name"
  "$src/configure" --host="$HOST" --prefix="$P" --libdir="$P/lib" --enable-static --disable-shared "$@"
  make -j"$J"
  make install
}

cmake_lib() {
  local src=$1 name=$2
  shift 2
  fresh "$name"
  cmake -S "$src" -B . -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DSKRIBON_WIN_PREFIX="$P" -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build . -j "$J"
  cmake --install .
}

meson_lib() {
  local src=$1 name=$2
  shift 2
  fresh "$name"
  cat >cross.ini <<EOF
[binaries]
c = '$HOST-gcc-posix'
cpp = '$HOST-g++-posix'
ar = '$HOST-ar'
strip = '$HOST-strip'
windres = '$HOST-windres'
pkgconfig = '$here/pkg-config-static'
[properties]
pkg_config_libdir = '$P/lib/pkgconfig'
[built-in options]
c_args = ['-I$P/include']
cpp_args = ['-I$P/include']
c_link_args = ['-L$P/lib']
cpp_link_args = ['-L$P/lib']
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  # No wrap may fetch anything: every dependency comes from the prefix.
  native meson setup . "$src" --cross-file cross.ini --prefix "$P" --libdir lib \
    --default-library static --buildtype release --wrap-mode nodownload "$@"
  ninja -j "$J"
  ninja install
}

# Adds flags to a pkg-config file's Cflags or Libs line (static Windows builds need a define
# that stops the headers asking for a DLL, and the system libraries behind a static archive).
pc_append() {
  local file=$P/lib/pkgconfig/$1 field=$2 extra=$3
  grep -q -- "$extra" "$file" || sed -i "s|^$field:\(.*\)|$field:\1 $extra|" "$file"
}

build_zlib() {
  # Debian packages zlib for MinGW (libz-mingw-w64-dev); it only needs a pkg-config file.
  mkdir -p "$P/lib/pkgconfig"
  cat >"$P/lib/pkgconfig/zlib.pc" <<EOF
Name: zlib
Description: zlib from Debian's MinGW package
Version: 1.2.13
Cflags:
Libs: -lz
EOF
}

build_sqlite3() {
  fresh sqlite3
  # The amalgamation is generated on this machine: the cross configure cannot run its generators.
  native "$S/sqlite3-3.40.1/configure" >/dev/null
  native make sqlite3.c
  $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
    -DSQLITE_ENABLE_JSON1 -DSQLITE_SECURE_DELETE -DSQLITE_MAX_SCHEMA_RETRY=25 -c sqlite3.c
  $AR rcs libsqlite3.a sqlite3.o
  install -D -m644 libsqlite3.a "$P/lib/libsqlite3.a"
  install -D -m644 sqlite3.h "$P/include/sqlite3.h"
  install -D -m644 sqlite3ext.h "$P/include/sqlite3ext.h"
  cat >"$P/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$P
Name: SQLite
Description: SQL database engine
Version: 3.40.1
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
EOF
}

build_pugixml() { cmake_lib "$S/pugixml-1.13" pugixml -DPUGIXML_BUILD_TESTS=OFF; }

build_pcre2() {
  # glib needs the 8-bit library, the program the 32-bit one. Static throughout, its own test
  # programs included.
  CPPFLAGS="$CPPFLAGS -DPCRE2_STATIC" autotools "$S/pcre2-10.42" pcre2 --enable-pcre2-8 --enable-pcre2-16 --enable-pcre2-32 --enable-jit \
    --disable-pcre2grep-libz --disable-pcre2grep-libbz2 --disable-pcre2test-libreadline
}

build_libdeflate() {
  fresh libdeflate
  cp -a "$S/libdeflate-1.14/." .
  # Its makefile names the MinGW static library "libdeflatestatic.lib" and writes the .pc only
  # on install (which also builds its programs): the usual name, and the .pc made here.
  make -j"$J" CC="$CC" AR="$AR" DISABLE_SHARED=1 STATIC_LIB_SUFFIX=.a libdeflate.a
  install -D -m644 libdeflate.a "$P/lib/libdeflate.a"
  install -D -m644 libdeflate.h "$P/include/libdeflate.h"
  mkdir -p "$P/lib/pkgconfig"
  sed -e "s|@PREFIX@|$P|" -e "s|@LIBDIR@|$P/lib|" -e "s|@INCDIR@|$P/include|" -e "s|@VERSION@|1.14|" \
    libdeflate.pc.in >"$P/lib/pkgconfig/libdeflate.pc"
}

build_expat() {
  cmake_lib "$S/libexpat-R_2_5_0/expat" expat -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_MSVC_STATIC_CRT=OFF
  pc_append expat.pc Cflags -DXML_STATIC
}

build_libzip() {
  cmake_lib "$S/libzip-1.7.3" libzip -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  pc_append libzip.pc Cflags -DZIP_STATIC
  pc_append libzip.pc Libs "-lz -lbcrypt"
}

build_hunspell() {
  # Hunspell opens a dictionary by a narrow name, read in the ANSI code page: a folder with Czech
  # letters would not open. Its wide-name branch for long paths (\\?\ and UTF-8) is kept for its
  # own compiler only; MinGW's C++ library opens wide names too, so the branch is taken here.
  local src=$B/hunspell-src
  rm -rf "$src" && cp -a "$S/hunspell-1.7.1" "$src"
  sed -i 's/#if defined(_WIN32) \&\& defined(_MSC_VER)/#if defined(_WIN32)/' "$src/src/hunspell/csutil.cxx"
  grep -q '^#if defined(_WIN32)$' "$src/src/hunspell/csutil.cxx"
  fresh hunspell
  "$src/configure" --host="$HOST" --prefix="$P" --libdir="$P/lib" --enable-static \
    --disable-shared --disable-nls --without-ui --without-readline
  # Only the library: the command-line tools are not shipped.
  make -j"$J" -C src/hunspell
  make -C src/hunspell install
  install -D -m644 hunspell.pc "$P/lib/pkgconfig/hunspell.pc"
  pc_append hunspell.pc Cflags -DHUNSPELL_STATIC
}

build_libpng1_6() { autotools "$S/libpng-1.6.39" libpng --disable-tests; }

build_googletest() { cmake_lib "$S/googletest-release-1.12.1" googletest -DINSTALL_GTEST=ON; }

build_cpp_httplib() {
  # Compiled once, with zlib and without TLS: the server only ever listens on loopback.
  meson_lib "$S/yhirose-cpp-httplib-7992b14" cpp-httplib -Dcpp-httplib_compile=true \
    -Dcpp-httplib_openssl=disabled -Dcpp-httplib_brotli=disabled -Dcpp-httplib_zlib=enabled
  pc_append cpp-httplib.pc Libs "-lws2_32 -lcrypt32"
}

build_nlohmann_json3() { cmake_lib "$S/json-3.11.2" json -DJSON_BuildTests=OFF -DJSON_Install=ON; }

build_libkainjow_mustache() { install -D -m644 "$S/Mustache-4.1/mustache.hpp" "$P/include/kainjow/mustache.hpp"; }

build_icu() {
  # ICU's data is packed by its own tools, so they are built for this machine first.
  fresh icu-native
  native "$S/icu/source/configure" --disable-tests --disable-samples --disable-extras --disable-icuio \
    --disable-layoutex
  native make -j"$J"
  local nat=$B/icu-native
  fresh icu
  CPPFLAGS="$CPPFLAGS -DU_STATIC_IMPLEMENTATION" "$S/icu/source/configure" --host="$HOST" \
    --with-cross-build="$nat" --prefix="$P" --libdir="$P/lib" --enable-static --disable-shared \
    --disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex \
    --with-data-packaging=static
  # Only the libraries and their data: ICU's own tools would link the shared names a static
  # build does not make, and the native ones already did the tools' work.
  local part
  mkdir -p lib bin
  for part in stubdata common i18n data; do make -C "$part" -j"$J"; done
  for part in common i18n data; do make -C "$part" install; done
  make install-local
  # The installed data library can be a stub of a few hundred bytes: take the real one.
  local data
  data=$(find "$B/icu" \( -name 'libsicudt.a' -o -name 'sicudt.a' \) -size +1M | head -n1)
  [ -n "$data" ] && install -m644 "$data" "$P/lib/libsicudt.a"
  [ "$(stat -c %s "$P/lib/libsicudt.a")" -gt 1000000 ] || { echo "ICU data library missing" >&2; return 1; }
}

build_freetype() {
  cmake_lib "$S/freetype-2.12.1" freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}

build_pixman() {
  meson_lib "$S/pixman-0.42.2" pixman -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
}

build_fontconfig() {
  meson_lib "$S/fontconfig-2.14.1" fontconfig -Ddoc=disabled -Dtests=disabled -Dtools=disabled \
    -Dcache-build=disabled -Dnls=disabled
}

build_cairo() {
  fresh cairo
  # Only the library: cairo's tests and utilities are not needed. -lssp for its fortified calls.
  LIBS="-lssp" "$S/cairo-1.16.0/configure" --host="$HOST" --prefix="$P" --libdir="$P/lib" \
    --enable-static --disable-shared --enable-win32 --enable-win32-font --enable-ft --enable-fc \
    --enable-pdf --enable-png --disable-xlib --disable-xcb --disable-quartz --disable-script \
    --disable-ps --disable-svg --disable-interpreter --disable-trace --disable-gobject \
    --disable-full-testing --disable-gtk-doc
  make -j"$J" -C src
  make -C src install
  for pc in cairo cairo-pdf cairo-png cairo-ft cairo-win32 cairo-win32-font; do
    [ -f "$P/lib/pkgconfig/$pc.pc" ] && pc_append "$pc.pc" Cflags -DCAIRO_WIN32_STATIC_BUILD
  done
  pc_append cairo.pc Libs "-lssp -lgdi32 -lmsimg32"
}

build_fribidi() {
  meson_lib "$S/fribidi-1.0.8" fribidi -Ddocs=false
  pc_append fribidi.pc Cflags -DFRIBIDI_LIB_STATIC
}

build_harfbuzz() {
  meson_lib "$S/harfbuzz-6.0.0" harfbuzz -Dglib=disabled -Dgobject=disabled -Dcairo=disabled \
    -Dchafa=disabled -Dicu=disabled -Dfreetype=enabled -Dtests=disabled -Dintrospection=disabled \
    -Ddocs=disabled -Dbenchmark=disabled
}

build_libffi() {
  autotools "$S/libffi-3.4.4" libffi --disable-docs --disable-multi-os-directory
  pc_append libffi.pc Cflags -DFFI_STATIC_BUILD
}

build_glib2_0() {
  # gettext's library does not exist for MinGW; glib takes its messages untranslated from a stub
  # placed where it looks for its own fallback.
  local src=$B/glib-src
  rm -rf "$src" && cp -a "$S/glib-2.74.6" "$src"
  # Its Unix-socket code builds on Windows too, where a message format is not a literal and its
  # own -Werror=format=2 stops the build.
  sed -i '1i #pragma GCC diagnostic ignored "-Wformat-nonliteral"' "$src/gio/gunixconnection.c"
  mkdir -p "$src/subprojects/proxy-libintl"
  cp "$here/intl/libintl.h" "$here/intl/intl.c" "$src/subprojects/proxy-libintl/"
  cat >"$src/subprojects/proxy-libintl/meson.build" <<'EOF'
project('proxy-libintl', 'c')
intl_lib = static_library('intl', 'intl.c')
intl_dep = declare_dependency(link_with: intl_lib, include_directories: include_directories('.'))
EOF
  install -D -m644 "$here/intl/libintl.h" "$P/include/libintl.h"
  meson_lib "$src" glib -Dtests=false -Dinstalled_tests=false -Dnls=disabled -Dlibmount=disabled \
    -Dselinux=disabled -Dxattr=false -Dman=false -Dgtk_doc=false -Dsysprof=disabled -Dglib_debug=disabled
}

build_pango1_0() {
  meson_lib "$S/pango-1.50.12" pango -Dintrospection=disabled -Dgtk_doc=false -Dinstall-tests=false \
    -Dlibthai=disabled -Dxft=disabled \
    -Dfreetype=enabled -Dfontconfig=enabled -Dcairo=enabled -Dsysprof=disabled
}

build_poppler() {
  # The C++ reader converts text through iconv, which MinGW lacks: a UTF-8/UTF-16 converter.
  fresh iconv
  $CC -O2 -c "$here/iconv/iconv.c" -o iconv.o
  $AR rcs libiconv.a iconv.o
  install -D -m644 libiconv.a "$P/lib/libiconv.a"
  install -D -m644 "$here/iconv/iconv.h" "$P/include/iconv.h"
  cmake_lib "$S/poppler-22.12.0" poppler -DENABLE_CPP=ON -DENABLE_GLIB=OFF -DENABLE_QT5=OFF \
    -DENABLE_QT6=OFF -DENABLE_UTILS=OFF -DENABLE_LIBOPENJPEG=none -DENABLE_DCTDECODER=none \
    -DENABLE_LCMS=OFF -DENABLE_LIBCURL=OFF -DENABLE_BOOST=OFF -DENABLE_NSS3=OFF -DENABLE_GPGME=OFF \
    -DENABLE_LIBTIFF=OFF -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF \
    -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF -DENABLE_ZLIB=ON -DFONT_CONFIGURATION=win32 \
    -DWITH_Cairo=OFF -DRUN_GPERF_IF_PRESENT=OFF -DICONV_INCLUDE_DIR="$P/include" \
    -DICONV_LIBRARIES="$P/lib/libiconv.a" -DIconv_INCLUDE_DIR="$P/include" \
    -DIconv_LIBRARY="$P/lib/libiconv.a"
  pc_append poppler-cpp.pc Cflags -DPOPPLER_CPP_STATIC
}
