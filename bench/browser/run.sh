#!/usr/bin/env bash
# The manuscript page in Chromium against plain editable text; see page_bench.mjs. Build first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec nice node "$here/page_bench.mjs" "$@"
