#!/usr/bin/env bash
# Builds Quillory and runs every test through CTest. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j "${QUILLORY_JOBS:-2}"
