#!/usr/bin/env bash
# Builds Quillory when needed and starts the wizard.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/setup.sh"
exec "$root/build/bin/quillory" "$@"
