#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" sanitize
export SDL_VIDEODRIVER=offscreen
cd "$top/build/sanitize"
ctest --output-on-failure --timeout 900 -j "${ORVALEN_JOBS:-$(nproc)}" 2>&1 | tee ctest.log
# Every reader of outside input has a fuzz target; run each briefly.
bash "$top/scripts/fuzz.sh"

# Repeat the unit-test tally last, where CI reads it.
grep -E "tests passed|tests failed" ctest.log | tail -n 1
