#!/usr/bin/env bash
# Builds the program and starts it (desktop window when a display is present, otherwise the server alone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" "$root/build"
exec "$root/build/skribon" --project-dir "$root" "$@"
