#!/usr/bin/env bash
# The installer under Wine: installs silently, the installed `skribon.exe serve` answers and keeps
# its data in %LOCALAPPDATA%\Beta Skribon, the silent uninstall removes exactly the program and
# leaves the data. Prints one line with the result.
set -uo pipefail
setup=$1
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
drive=$WINEPREFIX/drive_c
dir="$drive/Program Files/Beta Skribon"
fail() {
  echo "Installer under Wine: FAILED ($*)"
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}

"$wine" "$setup" /S || fail "the installer ended with an error"
[ -f "$dir/skribon.exe" ] && [ -f "$dir/skribon.installed" ] && [ -f "$dir/hunspell/cs_CZ.dic" ] ||
  fail "the program's files are not in $dir"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$wine" "$dir/skribon.exe" serve --port "$port" >/dev/null 2>&1 &
pid=$!
up=0
for _ in $(seq 1 150); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && up=1 && break
  sleep 0.2
done
[ "$up" = 1 ] || fail "the installed program did not answer"
status=$(curl -s -o /dev/null -w '%{http_code}' -H "Origin: http://127.0.0.1:$port" \
  -F "file=@-;filename=Zkouška.txt" "http://127.0.0.1:$port/manuscripts" <<<"Babička seděla u okna.")
[ "$status" = 303 ] || fail "an upload to the installed program answered $status"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
data=$(find "$drive/users" -path '*/AppData/Local/Beta Skribon' -type d 2>/dev/null | head -n1)
[ -n "$data" ] && [ -f "$data/app.db" ] || fail "no data in %LOCALAPPDATA%\\Beta Skribon"

"$wine" "$dir/uninstall.exe" /S || fail "the uninstaller ended with an error"
# The uninstaller copies itself away and returns at once: wait for it to finish.
for _ in $(seq 1 100); do
  [ -e "$dir/skribon.exe" ] || break
  sleep 0.2
done
"$(dirname "$wine")/wineserver" -w 2>/dev/null || true
[ ! -e "$dir" ] || fail "the uninstaller left $(find "$dir" | head -n3 | tr '\n' ' ')"
[ -f "$data/app.db" ] || fail "the uninstaller removed the writer's data"
echo "Installer under Wine: installs, answers, keeps the data in $(basename "$data"), uninstalls"
