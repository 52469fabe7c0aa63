#!/usr/bin/env bash
# The Debian package as a writer gets it: lintian finds no errors, the menu entry validates, and
# on a clean Debian 12 root (debootstrap, installed with apt from the mirror this machine uses)
# an ordinary user starts `skribon serve`, uploads a manuscript over loopback, sees spelling
# marks on its page and finds it under ~/.local/share/beta-skribon; removing the package leaves
# that data. Part of the reliability suite's full run. Needs root (debootstrap, chroot).
#
# The clean root is made once and kept in DEB_ROOT_CACHE (default: deb-root-cache beside the
# checkout); every run works on a fresh copy of it. Usage: install_test.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
cache=${DEB_ROOT_CACHE:-$(dirname "$root")/deb-root-cache}
fail() { echo "CHYBA: $*" >&2; exit 1; }

if [ "$(id -u)" != 0 ]; then
  echo "Balíček: přeskočeno (debootstrap a chroot potřebují roota)."
  exit 0
fi
for tool in debootstrap lintian desktop-file-validate curl; do
  command -v "$tool" >/dev/null || fail "chybí $tool (apt-get install debootstrap lintian desktop-file-utils curl)"
done

deb=$(bash "$root/scripts/package-deb.sh" "$build" | tail -1)
echo "Balíček: $deb"

# lintian: errors fail the test, warnings are listed.
lintian_out=$(lintian --tag-display-limit 0 "$deb" || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian hlásí chyby"; fi

unpacked=$(mktemp -d)
work=""
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  if [ -n "$work" ]; then
    for m in var/cache/apt/archives dev/pts dev proc; do
      mountpoint -q "$work/$m" && umount -l "$work/$m"
    done
    rm -rf "$work"
  fi
  rm -rf "$unpacked"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/beta-skribon.desktop" ||
  fail "položka nabídky neprošla desktop-file-validate"

# The mirror this machine installs from, for the clean root too.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
mkdir -p "$cache/archives/partial"
if [ ! -d "$cache/bookworm" ]; then
  echo "Vytvářím čistý kořen Debianu 12 v $cache/bookworm (jednou, trvá několik minut)…"
  rm -rf "$cache/bookworm.partial"
  debootstrap --variant=minbase bookworm "$cache/bookworm.partial" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
    fail "debootstrap selhal, viz $cache/debootstrap.log"
  mv "$cache/bookworm.partial" "$cache/bookworm"
fi

work=$(mktemp -d "$cache/run.XXXXXX")
cp -a "$cache/bookworm/." "$work/"
mount -t proc proc "$work/proc"
mount --bind /dev "$work/dev"
mount --bind /dev/pts "$work/dev/pts"
# Downloaded packages are kept between runs.
mount --bind "$cache/archives" "$work/var/cache/apt/archives"
cp /etc/resolv.conf "$work/etc/resolv.conf"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  rm -f "$work/etc/apt/sources.list"
  cp /etc/apt/sources.list.d/debian.sources "$work/etc/apt/sources.list.d/"
fi
in_root() { chroot "$work" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

cp "$deb" "$work/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" > "$work/tmp/apt.log" 2>&1 ||
  { tail -30 "$work/tmp/apt.log"; fail "instalace balíčku selhala"; }
[ -x "$work/usr/bin/skribon" ] || fail "/usr/bin/skribon chybí"

in_root useradd --create-home --shell /bin/bash pisatelka
home="$work/home/pisatelka"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
chroot --userspec=pisatelka:pisatelka "$work" env -i HOME=/home/pisatelka PATH=/usr/bin:/bin \
  LANG=C.UTF-8 /usr/bin/skribon serve --port "$port" > "$work/tmp/serve.log" 2>&1 &
server=$!
base="http://127.0.0.1:$port"
for _ in $(seq 1 100); do
  curl -fs -o /dev/null "$base/" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/tmp/serve.log"; fail "server skončil"; }
  sleep 0.3
done
curl -fs -o /dev/null "$base/" || { cat "$work/tmp/serve.log"; fail "server neodpovídá"; }
grep -q "beta-skribon" "$work/tmp/serve.log" || { cat "$work/tmp/serve.log"; fail "server při startu neřekl, kde jsou data"; }

manuscript=$(mktemp --suffix=.txt)
printf 'Kapitola první\n\nBabička měla na stole hrnek a vedle něj ležela knížka se zlatou ořízkou.\nVčera večer přyšel soused a přinesl mléko pro děčka.\n' > "$manuscript"
location=$(curl -fs -o /dev/null -w '%{redirect_url}' -H "Origin: $base" \
  -F "file=@$manuscript;filename=rukopis.txt" "$base/manuscripts")
rm -f "$manuscript"
[[ "$location" == "$base/manuscripts/"* ]] || fail "nahrání nepřesměrovalo na rukopis: $location"
page=$(curl -fs "$location")
spelling=$(grep -o 'class="spell-error"' <<<"$page" | wc -l)
[ "$spelling" -ge 2 ] || fail "stránka rukopisu ukazuje $spelling překlepů, čekány aspoň 2"

data="$home/.local/share/beta-skribon"
[ -f "$data/app.db" ] || fail "databáze není v $data"
stored=$(find "$data/manuscripts" -type f | head -1)
[ -n "$stored" ] || fail "rukopis není uložen pod $data/manuscripts"
# Compared by number: names resolve against this machine's accounts, not the root's.
[ "$(stat -c %u "$stored")" = "$(in_root id -u pisatelka)" ] || fail "rukopis nepatří uživatelce"
[ ! -e "$work/usr/bin/data" ] || fail "data vznikla vedle programu"

kill "$server"
wait "$server" 2>/dev/null || true
server=""
in_root apt-get purge -y -qq beta-skribon > "$work/tmp/apt.log" 2>&1 || fail "odinstalace selhala"
[ ! -e "$work/usr/bin/skribon" ] || fail "program po odinstalaci zůstal"
[ -f "$stored" ] && [ -f "$data/app.db" ] || fail "odinstalace smazala data pisatelky"
echo "Balíček: nainstalován do čistého Debianu 12, překlepy na stránce: $spelling, data v ~/.local/share/beta-skribon zůstala po odinstalaci. Prošlo."
