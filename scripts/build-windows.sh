#!/usr/bin/env bash
# Cross-builds Beta Skribon for 64-bit Windows on Debian 12.
#
#   bash scripts/build-windows.sh            the library prefix (if missing), then build-win/
#   bash scripts/build-windows.sh deps       only the library prefix
#   bash scripts/build-windows.sh test       build-win/ and the installer, then the tests under Wine
#                                            (scripts/windows/wine-tests.sh)
#   bash scripts/build-windows.sh hash       print the recipe hash
#   bash scripts/build-windows.sh archive    pack the finished prefix as <hash>.tar.xz (for
#                                            ../shared/win-prefix/, where the tests look for it)
#
# The libraries are cross-built from Debian's source packages (scripts/windows/recipe.txt: pinned
# versions and checksums) into a prefix named by the recipe's hash, so a prefix already built for
# the same recipe is reused: $SKRIBON_WIN_PREFIXES/<hash> (default ../win-prefix/<hash> beside the
# checkout), or the folder $SKRIBON_WIN_PREFIX names outright. Sources and build folders go to
# $SKRIBON_WIN_WORK (default ../win-src). A library build that fails leaves the ones before it in
# place; the next run continues after them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=$root/scripts/windows
mode=${1:-all}

HOST=x86_64-w64-mingw32
J=${SKRIBON_WIN_JOBS:-2}
prefixes=${SKRIBON_WIN_PREFIXES:-$(cd "$root/.." && pwd)/win-prefix}
work=${SKRIBON_WIN_WORK:-$(cd "$root/.." && pwd)/win-src}

recipe_hash() {
  # What decides the prefix's contents: the pinned sources, how each is built, and the compiler.
  {
    cat "$win/recipe.txt" "$win/libraries.sh" "$win/toolchain.cmake" "$win/pkg-config-static" \
      "$win/iconv/iconv.h" "$win/iconv/iconv.c" "$win/intl/libintl.h" "$win/intl/intl.c"
    # The installed compiler's version, or the one apt would install: a machine without MinGW
    # yet names the same prefix as one that has it.
    local pkg version
    for pkg in g++-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-x86-64-dev; do
      version=$( (dpkg-query -W -f='${Status} ${Version}' "$pkg" 2>/dev/null || true) |
        sed -n 's/^install ok installed //p')
      [ -n "$version" ] || version=$( (apt-cache policy "$pkg" 2>/dev/null || true) |
        sed -n 's/^ *Candidate: //p')
      if [ -n "$version" ] && [ "$version" != "(none)" ]; then echo "$pkg $version"; fi
    done
  } | sha256sum | cut -c1-16
}

if [ "$mode" = hash ]; then
  recipe_hash
  exit 0
fi

bash "$root/scripts/install-windows-deps.sh"
hash=$(recipe_hash)
P=${SKRIBON_WIN_PREFIX:-$prefixes/$hash}
S=$work/src
B=$work/build
export SKRIBON_WIN_PREFIX=$P

fetch() {
  local source=$1 version=$2 file=$3 sum=$4
  mkdir -p "$work/dl"
  if ! echo "$sum  $work/dl/$file" | sha256sum -c --status 2>/dev/null; then
    # The upstream tarball alone, from the archive's own list for this exact version.
    local uri
    uri=$(cd "$work/dl" && apt-get source --print-uris -qq "$source=$version" | tr -d "'" |
      awk -v f="$file" '$2 == f {print $1}')
    [ -n "$uri" ] || { echo "No source $file for $source $version" >&2; return 1; }
    curl -fsSL --retry 3 -o "$work/dl/$file" "$uri"
  fi
  echo "$sum  $work/dl/$file" | sha256sum -c --status || {
    echo "Checksum mismatch: $file" >&2
    return 1
  }
}

collect_licences() {
  local dir=$1 name=$2 f
  for f in "$dir"/{COPYING,COPYRIGHT,LICENSE,LICENCE,NOTICE}*; do
    [ -f "$f" ] || continue
    mkdir -p "$P/share/licence/$name" && cp "$f" "$P/share/licence/$name/"
  done
}

build_prefix() {
  if [ -f "$P/.complete" ]; then
    echo "Library prefix for recipe $hash: $P (already built)"
    return
  fi
  echo "Building the library prefix for recipe $hash in $P"
  mkdir -p "$P/.stamps" "$S" "$B"
  export P S B J HOST
  # Each library builds in its own shell, so any failing step stops it.
  run_recipe() { bash -euo pipefail -c "source '$win/libraries.sh'; cross_env; build_$1"; }
  [ -f "$P/.stamps/zlib" ] || { run_recipe zlib && touch "$P/.stamps/zlib"; }
  local source version file sum
  while read -r source version file sum; do
    case $source in '' | '#'*) continue ;; esac
    [ -f "$P/.stamps/$source" ] && continue
    fetch "$source" "$version" "$file" "$sum"
    local start=$SECONDS log=$B/$source.log
    echo "  $source $version (log: $log)"
    rm -rf "$S/.unpack" && mkdir -p "$S/.unpack"
    tar -xf "$work/dl/$file" -C "$S/.unpack"
    local dir unpacked=()
    for dir in "$S/.unpack"/*; do
      rm -rf "$S/${dir##*/}" && mv "$dir" "$S/" && unpacked+=("$S/${dir##*/}")
    done
    if ! run_recipe "${source//[-.]/_}" >"$log" 2>&1; then
      echo "Building $source failed; the end of $log:" >&2
      tail -n 30 "$log" >&2
      return 1
    fi
    echo "    done in $((SECONDS - start)) s"
    # Its licence texts travel with the prefix, for the installer.
    for dir in "${unpacked[@]}"; do collect_licences "$dir" "$source"; done
    touch "$P/.stamps/$source"
  done <"$win/recipe.txt"
  cp "$win/recipe.txt" "$P/recipe.txt"
  echo "$hash" >"$P/.complete"
  echo "Library prefix complete: $P ($(du -sh "$P" | cut -f1))"
}

# The libraries' pkg-config and CMake files name the folder they were built in; a prefix moved or
# unpacked elsewhere (an archive) is pointed at its new place first.
relocate_prefix() {
  local was
  was=$(cat "$P/.prefix-path" 2>/dev/null || echo "$P")
  if [ "$was" != "$P" ]; then
    grep -rlF --include='*.pc' --include='*.cmake' --include='*.la' -- "$was" "$P/lib" "$P/share" 2>/dev/null |
      while read -r f; do sed -i "s|$was|$P|g" "$f"; done
  fi
  echo "$P" >"$P/.prefix-path"
}

build_prefix
relocate_prefix
[ "$mode" = deps ] && exit 0
if [ "$mode" = archive ]; then
  # The prefix's contents at the archive's top, its .complete stamp naming the recipe included.
  tar -C "$P" -cJf "$root/build-win-$hash.tar.xz" .
  echo "Wrote $root/build-win-$hash.tar.xz; put it in ../shared/win-prefix/$hash.tar.xz"
  exit 0
fi

build=$root/build-win
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# ICU's static libraries carry an "s" before their names, which CMake's module does not look
# for. The tests run each test program under Wine.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win/toolchain.cmake" \
  -DSKRIBON_WIN_PREFIX="$P" -DSKRIBON_DESKTOP=OFF -DSKRIBON_BENCH=OFF -DCMAKE_BUILD_TYPE=Release \
  -DICU_INCLUDE_DIR="$P/include" -DICU_UC_LIBRARY_RELEASE="$P/lib/libsicuuc.a" \
  -DICU_I18N_LIBRARY_RELEASE="$P/lib/libsicuin.a" -DICU_DATA_LIBRARY_RELEASE="$P/lib/libsicudt.a" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 "${launcher[@]}"
cmake --build "$build" -j "$J"

if [ "$mode" = all ] || [ "$mode" = test ]; then
  # The installation staged as the installer lays it out, with the licence texts of everything
  # it bundles: each library's own from its source, the dictionary's and the fonts' from Debian.
  stage=$build/stage
  rm -rf "$stage" "$stage".*.nsh
  cmake --install "$build" --prefix "$stage" >/dev/null
  mkdir -p "$stage/licence"
  cp -r "$P/share/licence/." "$stage/licence/"
  for pkg in hunspell-cs fonts-liberation2 mingw-w64-common gcc-mingw-w64-base libz-mingw-w64-dev; do
    [ -f "/usr/share/doc/$pkg/copyright" ] && cp "/usr/share/doc/$pkg/copyright" "$stage/licence/$pkg.txt"
  done
  # UTF-8 with its mark, which the installer's licence page needs to show Czech letters.
  {
    printf '\xef\xbb\xbf'
    printf '%s\r\n' \
      "Beta Skribon kontroluje rukopisy české prózy; vše běží na vašem počítači." "" \
      "Program obsahuje tyto knihovny, slovník a písma; jejich licence jsou ve složce „licence“" \
      "ve složce programu:" "" $(ls "$stage/licence")
  } >"$stage/licence/README.txt"
  bash "$win/installer-lists.sh" "$stage"
  version=$(sed -n 's/^project(skribon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  makensis -V2 -DSTAGE="$stage" -DOUTFILE="$build/Beta-Skribon-setup.exe" -DVERSION="$version" \
    "$win/installer.nsi"
  echo "Built $build/skribon.exe and $build/Beta-Skribon-setup.exe" \
    "($(du -h "$build/Beta-Skribon-setup.exe" | cut -f1))"
fi
[ "$mode" = test ] || exit 0
bash "$win/wine-tests.sh"
