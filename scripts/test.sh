#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" sanitize
export SDL_VIDEODRIVER=offscreen
# The print tests use a private CUPS server; start it once here (the tests
# would start it themselves) and stop it when the tests are done.
trap 'bash "$top/scripts/start-cups.sh" --stop' EXIT
bash "$top/scripts/start-cups.sh" >/dev/null || echo "No CUPS server could be started: the print tests will be skipped." >&2
cd "$top/build/sanitize"
ctest --output-on-failure --timeout 900 -j "${ORVALEN_JOBS:-$(nproc)}" 2>&1 | tee ctest.log
# Every reader of outside input has a fuzz target; run each briefly.
bash "$top/scripts/fuzz.sh"

# Repeat the unit-test tally last, where CI reads it.
grep -E "tests passed|tests failed" ctest.log | tail -n 1
