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
set +e
ctest --output-on-failure --timeout 900 -j "${ORVALEN_JOBS:-$(nproc)}" 2>&1 | tee ctest.log
first=${PIPESTATUS[0]}
set -e
if [ "$first" -ne 0 ]; then
  # LeakSanitizer's tracer itself now and then dies at a test's exit
  # ("Tracer caught signal 11") with Mesa's threads about; the test passed,
  # the leak check crashed. Failed tests run once more, alone; a real
  # failure fails again and fails the run.
  echo "Running the failed tests once more:"
  ctest --rerun-failed --output-on-failure --timeout 900 2>&1 | tee ctest-rerun.log
fi
# Every reader of outside input has a fuzz target; run each briefly.
bash "$top/scripts/fuzz.sh"

# Repeat the unit-test tally last, where CI reads it.
grep -E "tests passed|tests failed" ctest.log | tail -n 1
if [ -f ctest-rerun.log ] && [ "$first" -ne 0 ]; then
  echo "Passed when run again:"; grep -E "tests passed|tests failed" ctest-rerun.log | tail -n 1
fi
