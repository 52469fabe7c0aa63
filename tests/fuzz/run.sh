#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer) and runs each for a bounded
# time: the HTML tokenizer, and the DOCX edit save (linked against the project's libraries from
# build/, so run scripts/build.sh first).
# Usage: tests/fuzz/run.sh [SECONDS]   (default 60 per target). Not part of ctest.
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

# The edit save: any panel HTML saved into a DOCX reads back as exactly the panel.
build=${SKRIBON_BUILD_DIR:-"$root/build"}
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/tests/fuzz/edit_save_fuzz.cpp" \
  "$build/libskribon_documents.a" "$build/libskribon_analysis.a" "$build/libskribon_html.a" \
  "$build/libskribon_core.a" -lpugixml -lzip \
  $(pkg-config --cflags --libs icu-uc icu-i18n libpcre2-32 poppler-cpp hunspell) \
  -o "$out/edit_save_fuzz"
mkdir -p "$out/edit_corpus"
printf '%s' '<p>Kapitola</p><p style="text-align: center;"><b>Ahoj</b>	světe odkaz-<br></p><p><br></p><p>Konec.</p>' >"$out/edit_corpus/seed1"
printf '%s' '<p>Nový</p><p>Kapitola</p><div>a<i>b<b>c</b></i></div><p style="text-align: right">  </p>' >"$out/edit_corpus/seed2"
"$out/edit_save_fuzz" "$out/edit_corpus" -max_total_time="$secs" -timeout=10 -max_len=8192 \
  -print_final_stats=1
