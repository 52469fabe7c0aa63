#!/usr/bin/env bash
# Builds the HTML tokenizer fuzz target with clang (libFuzzer + AddressSanitizer) and runs it.
# Usage: tests/fuzz/run.sh [SECONDS]   (default 60). Not part of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_OUT:-"$root/build/fuzz"}
secs=${1:-60}
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$root/tests/fuzz/html_tokenizer_fuzz.cpp" "$root/src/html/tokenizer.cpp" "$root/src/core/unicode.cpp" \
  $(pkg-config --cflags --libs icu-uc) -o "$out/html_tokenizer_fuzz"
# Seeds: the shapes the manuscript panel produces and the tokenizer's hard corners.
printf '%s' '<p class="no-indent" style="text-align: center;">Ahoj <strong><mark class="spell-error" data-word="svete">svete</mark></strong></p><p class="blank-line"><br></p>' >"$out/corpus/seed1"
printf '%s' '<p>&lt;b&gt; a&nbsp;b &notit; &#x1F600; &#128;</p><br/><!-- x --><!DOCTYPE html><?pi?><style>a<b></style>' >"$out/corpus/seed2"
# -timeout catches hangs; -max_len keeps inputs big enough to reach quadratic behaviour.
"$out/html_tokenizer_fuzz" "$out/corpus" -max_total_time="$secs" -timeout=5 -max_len=65536 \
  -print_final_stats=1
