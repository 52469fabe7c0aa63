#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need. Idempotent: apt is
# only called when a package is missing, so a second run costs a second.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ clang pkg-config clang-format
  # the fuzz targets: libFuzzer and the sanitizers for clang (only recommended by clang)
  libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  libcpp-httplib-dev libkainjow-mustache-dev nlohmann-json3-dev libsqlite3-dev
  libicu-dev libpcre2-dev libzip-dev libdeflate-dev libpugixml-dev libexpat1-dev libhunspell-dev
  libpoppler-cpp-dev libcairo2-dev libpango1.0-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  # run time: dictionaries (English and German ones recognise quoted foreign passages), thesaurus,
  # fonts, DOC conversion
  hunspell hunspell-cs hunspell-en-us hunspell-de-de mythes-cs fonts-liberation2 libreoffice-writer-nogui
  # tests: PDF inspection, browser, virtual display, screenshots
  poppler-utils sqlite3 chromium xvfb x11-utils xdotool imagemagick curl
  # build-time front-end assets: the mascot's SVG drawings rendered to PNG, synthesised typewriter clicks
  librsvg2-bin sox lame python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The machine may already carry a newer Node.js with its own npm; only fall back to Debian's.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests and benchmarks drive Debian's Chromium through playwright-core, whose pinned
# line runs on Node.js 18 (Debian 12's own) and newer. Say plainly what is missing now rather than
# let the browser tests fail later.
problems=()
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 18 ]; then
  problems+=("Node.js 18 or newer (found: $(node --version 2>/dev/null || echo none); Debian 12: apt-get install nodejs npm)")
fi
command -v npm >/dev/null 2>&1 || problems+=("npm (Debian 12: apt-get install npm)")
[ -x /usr/bin/chromium ] || problems+=("Chromium at /usr/bin/chromium (Debian 12: apt-get install chromium)")
if ((${#problems[@]})); then
  echo "Missing for the browser tests:" >&2
  printf '  - %s\n' "${problems[@]}" >&2
  exit 1
fi
