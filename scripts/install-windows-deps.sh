#!/usr/bin/env bash
# Installs what the Windows cross-build needs on Debian 12: the MinGW-w64 compiler with posix
# threads (std::thread), Wine to run the tests, NSIS for the installer, and the tools the
# libraries' own builds call. Kept apart from install-deps.sh so the Linux build never pulls Wine.
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine64 nsis
  # unpacking Debian's source packages and the libraries' build systems
  dpkg-dev meson ninja-build cmake pkg-config autoconf automake libtool gperf python3
  # the ICU data and tools of the host, for ICU's cross-build
  icu-devtools
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# `apt-get source` needs the source index of the same mirror as the binary packages.
list=/etc/apt/sources.list.d/skribon-windows-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  cat >"$list" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -qq
fi
