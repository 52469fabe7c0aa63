#!/usr/bin/env bash
# The reliability suite: bombs and huge inputs with their peak memory, slow clients, kill -9
# during uploads and edit saves, a crash at every step of a save, a restore, an upload and a new
# version, a full disk on a small tmpfs on every write path, idle memory after a burst of clients,
# and the fuzz targets, each bounded in time; the full run also installs the Debian package into a
# clean Debian 12 root (tests/package/install_test.sh). Only 127.0.0.1 and the Debian mirror are
# contacted.
# Usage: tests/reliability/run.sh [--quick]   (--quick: the reduced run for CI, a couple of
# minutes). Needs a built build/skribon; the full-disk case needs root for mount (else skipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=full
[ "${1:-}" = "--quick" ] && mode=quick
python3 "$root/tests/reliability/reliability.py" "$root" "$mode"
if [ "$mode" = quick ]; then
  bash "$root/tests/fuzz/run.sh" 10 docx_reader txt_decoder
else
  bash "$root/tests/fuzz/run.sh" 120
  bash "$root/tests/package/install_test.sh" "$root/build"
fi
