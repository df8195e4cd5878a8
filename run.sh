#!/usr/bin/env bash
# Builds Quillory when needed and starts the wizard.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/setup.sh"
# Lets the desktop open the .lit e-books the wizard makes (calibre's viewer).
"$root/tools/register-reader"
exec "$root/build/bin/quillory" "$@"
