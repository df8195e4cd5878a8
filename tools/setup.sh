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
  clang
)

missing=()
for pkg in "${QUILLORY_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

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
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
