#!/usr/bin/env bash
# Installs the Debian packages the build needs (only when one is missing), then
# configures and builds Quillory (Release) into build/. Sourced by run.sh and test.sh.
set -euo pipefail

QUILLORY_PACKAGES=(
  cmake ninja-build pkg-config g++
  qt6-base-dev libjpeg62-turbo-dev libpng-dev libxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2
  calibre unzip cabextract
  python3 libzip-dev libdeflate-dev epubcheck parallel
  clang chromium
)

missing=()
for pkg in "${QUILLORY_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
# Node.js with npm runs the accessibility checker of the EPUB tests; a Node.js installed
# otherwise (with its own npm) serves as well.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  cmd="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    echo "Installing: ${missing[*]}"
    sudo apt-get update
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Quillory needs these Debian packages: ${missing[*]}" >&2
    echo "Run as root:  $cmd" >&2
    exit 1
  fi
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${QUILLORY_JOBS:-2}"

# Ace by DAISY, the accessibility checker the EPUB tests run, in build/ace: installed from
# npm once (again only when its version changes), without a browser of its own; the tests
# point it at Debian's chromium.
ace_version=1.4.6
ace_dir="$root/build/ace"
if ! grep -qs "\"version\": \"$ace_version\"" "$ace_dir/node_modules/@daisy/ace-cli/package.json" ||
   [ ! -x "$ace_dir/node_modules/.bin/ace-cli" ]; then
  echo "Installing Ace by DAISY $ace_version into $ace_dir"
  mkdir -p "$ace_dir"
  (cd "$ace_dir" &&
    PUPPETEER_SKIP_DOWNLOAD=1 ELECTRON_SKIP_BINARY_DOWNLOAD=1 \
      npm install --no-audit --no-fund --loglevel=error \
        "@daisy/ace-cli@$ace_version" "@daisy/ace-axe-runner-puppeteer@$ace_version")
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
