#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" release
exec "$top/build/release/bin/orvalen" "$@"
