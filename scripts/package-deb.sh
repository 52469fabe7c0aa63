#!/usr/bin/env bash
# Makes the Debian package BUILD_DIR/beta-skribon_<version>_<arch>.deb from a build (made here
# when missing): the program in /usr/bin, its window module in /usr/lib/beta-skribon, its
# resources in /usr/share/beta-skribon, a menu entry with icons, a man page, copyright and
# changelog. Dependencies are read from the binaries (dpkg-shlibdeps) plus what the program
# opens at run time. Usage: package-deb.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")

version=$(sed -n 's/^project(skribon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog_version=$(sed -n '1s/^beta-skribon (\([^)]*\)).*/\1/p' "$root/packaging/changelog")
if [ "$version" != "$changelog_version" ]; then
  echo "packaging/changelog names version $changelog_version, the program is $version;" \
       "add a changelog entry first." >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$build/beta-skribon_${version}_${arch}.deb"

[ -f "$build/build.ninja" ] || bash "$root/scripts/build.sh" "$build"
cmake --build "$build" --target skribon skribon_assets

stage="$build/deb-stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
[ -f "$stage/usr/lib/beta-skribon/skribon_desktop.so" ] || {
  echo "The window module is missing from the build (wxWidgets with its web view)." >&2
  exit 1
}

# Debian ships binaries without debug information; the module is a library, not a program.
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$stage/usr/bin/skribon" "$stage/usr/lib/beta-skribon/skribon_desktop.so"
doc="$stage/usr/share/doc/beta-skribon"
mkdir -p "$doc" "$stage/usr/share/man/man1"
cp "$root/packaging/copyright" "$doc/copyright"
gzip -9n < "$root/packaging/changelog" > "$doc/changelog.gz"
gzip -9n < "$root/packaging/skribon.1" > "$stage/usr/share/man/man1/skribon.1.gz"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/skribon"

# Shared libraries as dpkg-shlibdeps finds them, then what is opened rather than linked: the
# Czech dictionary, the summary's fonts, the opener of the data folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: beta-skribon\n\nPackage: beta-skribon\nArchitecture: any\n' > "$work/debian/control"
shlibs=$(cd "$work" && dpkg-shlibdeps -O "$stage/usr/bin/skribon" \
           "$stage/usr/lib/beta-skribon/skribon_desktop.so" 2>/dev/null |
         sed -n 's/^shlibs:Depends=//p')
depends="$shlibs, hunspell-cs, fonts-liberation2, xdg-utils"

mkdir -p "$stage/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" \
    -e "s/@INSTALLED_SIZE@/$(du -sk --exclude=DEBIAN "$stage" | cut -f1)/" \
    -e "s/@DEPENDS@/$depends/" "$root/packaging/control.in" > "$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
