#!/usr/bin/env bash
# Builds everything and runs every test: unit tests, the reduced reliability suite, the unit
# tests under ASan+UBSan, the Windows program under Wine when its libraries are at hand, and the
# browser tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/build.sh" "$root/build"
echo "== unit and integration tests"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== reliability, reduced (bombs, slow clients, kill -9, full disk, idle memory, fuzzing)"
bash "$root/tests/reliability/run.sh" --quick

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKRIBON_SANITIZE=ON \
  -DSKRIBON_DESKTOP=OFF -DSKRIBON_BENCH=OFF >/dev/null
ln -sfn "$root/runtime" "$root/build-asan/runtime"
cmake --build "$root/build-asan" --target unit_tests skribon
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")

echo "== the Windows program under Wine (only with a library prefix for its recipe)"
bash "$root/scripts/test-windows.sh"

if [ -x "$root/tests/e2e/run.sh" ]; then
  echo "== browser tests"
  SKRIBON_E2E_FLOWS=1 bash "$root/tests/e2e/run.sh"
fi
