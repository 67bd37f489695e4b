#!/usr/bin/env bash
# Installs what is needed, builds the program, runs the install step
# (language and manual from the locale) and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" release
bash "$top/scripts/install-registry.sh" "$top/build/release/bin"
# Project thumbnails in file managers and the program for .ovp files; the
# program still starts when this cannot be installed.
bash "$top/scripts/install-thumbnailer.sh" "$top/build/release" ||
  echo "Project thumbnails were not installed." >&2
exec "$top/build/release/bin/orvalen" "$@"
