#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" sanitize
export SDL_VIDEODRIVER=offscreen
cd "$top/build/sanitize"
ctest --output-on-failure --timeout 600 -j "${ORVALEN_JOBS:-$(nproc)}"
if [ -x "$top/scripts/test-extra.sh" ]; then
  bash "$top/scripts/test-extra.sh"
fi
