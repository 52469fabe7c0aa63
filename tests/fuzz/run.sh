#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer) and runs each for a bounded
# time. Usage: tests/fuzz/run.sh [SECONDS] [TARGET...]   (default 60 s each; targets:
# html_tokenizer docx_reader txt_decoder edit_save). edit_save links the project's libraries from
# build/ (SKRIBON_BUILD_DIR), so run scripts/build.sh first. Not part of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_OUT:-"$root/build/fuzz"}
secs=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(html_tokenizer docx_reader txt_decoder edit_save)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root/src")

build_and_run() {
  local name=$1
  shift
  local corpus="$out/corpus_$name"
  mkdir -p "$corpus"
  local sources=() libs=()
  case $name in
    html_tokenizer)
      sources=("$root/src/html/tokenizer.cpp" "$root/src/core/unicode.cpp")
      libs=($(pkg-config --cflags --libs icu-uc))
      # Seeds: the shapes the manuscript panel produces and the tokenizer's hard corners.
      printf '%s' '<p class="no-indent" style="text-align: center;">Ahoj <strong><mark class="spell-error" data-word="svete">svete</mark></strong></p><p class="blank-line"><br></p>' >"$corpus/seed1"
      printf '%s' '<p>&lt;b&gt; a&nbsp;b &notit; &#x1F600; &#128;</p><br/><!-- x --><!DOCTYPE html><?pi?><style>a<b></style>' >"$corpus/seed2"
      ;;
    docx_reader)
      sources=("$root/src/documents/docx_package.cpp" "$root/src/documents/document_parser.cpp" "$root/src/documents/xml_stream.cpp" "$root/src/core/unicode.cpp" "$root/src/core/platform.cpp" "$root/src/core/platform_posix.cpp" "$root/src/core/files.cpp")
      libs=($(pkg-config --cflags --libs libzip libdeflate zlib pugixml expat poppler-cpp icu-uc))
      # Seeds: a package made by the program's own test builder is not at hand here, so a small
      # one is written with python's zipfile (odd first byte: whole file), and document XML
      # (even first byte) with the run elements the reader knows.
      python3 - "$corpus" <<'PY'
import io, sys, zipfile
xml = ('<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
       '<w:body><w:p><w:r><w:t xml:space="preserve">Ahoj </w:t><w:tab/><w:br/><w:cr/><w:noBreakHyphen/></w:r>'
       '<w:hyperlink><w:r><w:t>odkaz</w:t></w:r></w:hyperlink></w:p></w:body></w:document>')
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr("word/document.xml", xml)
    z.writestr("word/media/image1.png", b"\x89PNG" + b"x" * 200)
open(sys.argv[1] + "/seed_zip", "wb").write(b"\x01" + buf.getvalue())
open(sys.argv[1] + "/seed_xml", "wb").write(b"\x00" + xml.encode())
PY
      ;;
    txt_decoder)
      sources=("$root/src/documents/document_parser.cpp" "$root/src/documents/docx_package.cpp" "$root/src/documents/xml_stream.cpp" "$root/src/core/unicode.cpp" "$root/src/core/platform.cpp" "$root/src/core/platform_posix.cpp" "$root/src/core/files.cpp")
      libs=($(pkg-config --cflags --libs libzip libdeflate zlib pugixml expat poppler-cpp icu-uc))
      printf 'P\xf8\xedli\x9a \xbelu\x9dou\xe8k\xfd k\xf9\xf2\r\n\r\n' >"$corpus/seed_cp1250"
      printf 'Příliš žluťoučký kůň\r\núpěl ďábelské ódy.\n' >"$corpus/seed_utf8"
      printf '\xef\xbb\xbf\xff\xfe\x00\xc3' >"$corpus/seed_odd"
      ;;
    edit_save)
      # Any panel HTML saved into a DOCX reads back as exactly the panel.
      local build=${SKRIBON_BUILD_DIR:-"$root/build"}
      sources=("$build/libskribon_documents.a" "$build/libskribon_analysis.a" "$build/libskribon_html.a" "$build/libskribon_core.a")
      libs=(-lpugixml -lexpat -lzip -ldeflate -lz $(pkg-config --cflags --libs icu-uc icu-i18n libpcre2-32 poppler-cpp hunspell))
      printf '%s' '<p>Kapitola</p><p style="text-align: center;"><b>Ahoj</b>	světe odkaz-<br></p><p><br></p><p>Konec.</p>' >"$corpus/seed1"
      printf '%s' '<p>Nový</p><p>Kapitola</p><div>a<i>b<b>c</b></i></div><p style="text-align: right">  </p>' >"$corpus/seed2"
      # The panel of a file with kept content: placeholders and an alignment only inherited.
      printf '%s' '<p style="text-align: left;" data-align-inherited="left">Kapitola<span class="kept" contenteditable="false" data-kept="footnote"></span></p><div class="kept" contenteditable="false" data-kept="table"></div><p style="text-align: center;" data-align-inherited="left">Ahoj<span data-kept="picture"></span></p>' >"$corpus/seed3"
      ;;
    *) echo "unknown target $name" >&2; return 2 ;;
  esac
  clang++ "${flags[@]}" "$root/tests/fuzz/${name}_fuzz.cpp" "${sources[@]}" "${libs[@]}" -o "$out/${name}_fuzz"
  # -timeout catches hangs; -rss_limit_mb catches unbounded memory; -max_len keeps inputs big
  # enough to reach quadratic behaviour. What a run finds is written beside the fuzzer, not into
  # the directory it was started from.
  "$out/${name}_fuzz" "$corpus" -artifact_prefix="$out/${name}-" -max_total_time="$secs" -timeout=10 -rss_limit_mb=1024 \
    -max_len=65536 -print_final_stats=1
}

mkdir -p "$out"
for t in "${targets[@]}"; do build_and_run "$t"; done
