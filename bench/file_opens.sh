#!/usr/bin/env bash
# Counts how often the server opens a manuscript's file: during the upload of the corpus DOCX
# (the staged copy and the stored ones) and during the first view of its page. Runs `skribon
# serve` under strace on a free port between 18900 and 18999.
# Usage: bench/file_opens.sh [SKRIBON]   (default build/skribon)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
skribon=${1:-$root/build/skribon}
corpus="$root/../shared/corpus/babicka.docx"
command -v strace >/dev/null || { echo "strace is missing (apt-get install strace)" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  # The server runs under strace: ending it ends strace too.
  if [ -n "${srv:-}" ]; then
    kill $(pgrep -P "$srv") 2>/dev/null || true
    wait "$srv" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

proj="$work/proj"
mkdir -p "$proj/data"
ln -s "$root/runtime" "$proj/runtime"
cp "$corpus" "$work/babicka.docx"

port=""
for p in $(seq 18900 18999); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port in 18900-18999" >&2; exit 1; }

log="$work/strace.log"
strace -f -qq -e trace=openat,open -o "$log" "$skribon" serve --project-dir "$proj" \
  --port "$port" >"$work/serve.log" 2>&1 &
srv=$!
for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done

# The manuscript's files: the staged upload and every stored or corrected copy of it.
opens() { grep -E 'upload_staging/|manuscripts/[0-9]+/|exports/' "$log" | grep -v ENOENT || true; }

before=$(opens | wc -l)
curl -s -o /dev/null -H "Origin: http://127.0.0.1:$port" -F "file=@$work/babicka.docx" \
  -F name=Babička -F auto_typography=on "http://127.0.0.1:$port/manuscripts"
sleep 0.5
upload=$(opens | tail -n +$((before + 1)))
before=$(opens | wc -l)
curl -s -o /dev/null "http://127.0.0.1:$port/manuscripts/1"
sleep 0.5
page=$(opens | tail -n +$((before + 1)))

count() { [ -z "$1" ] && echo 0 || printf '%s\n' "$1" | wc -l; }
reads() { [ -z "$1" ] && echo 0 || printf '%s\n' "$1" | grep -c 'O_RDONLY' || true; }
echo "upload of babicka.docx: $(count "$upload") opens of the manuscript's files" \
  "($(reads "$upload") for reading)"
printf '%s\n' "$upload" | sed -E 's/^[0-9]+ +//; s#"[^"]*/data/#"data/#' | sed 's/^/  /'
echo "first page view: $(count "$page") opens of the manuscript's files" \
  "($(reads "$page") for reading)"
printf '%s\n' "$page" | sed -E 's/^[0-9]+ +//; s#"[^"]*/data/#"data/#' | sed 's/^/  /'
