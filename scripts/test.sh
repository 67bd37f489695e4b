#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" sanitize
export SDL_VIDEODRIVER=offscreen
# The print tests use a private CUPS server; start it once here (the tests
# would start it themselves) and stop it when the tests are done. Each run
# has a folder of its own, so that stopping it never ends a server another
# run (another checkout, or the same one started twice) still uses.
ORVALEN_CUPS_DIR=$(mktemp -d /tmp/orvalen-cups-run-XXXXXX)
export ORVALEN_CUPS_DIR
trap 'bash "$top/scripts/start-cups.sh" --stop' EXIT
bash "$top/scripts/start-cups.sh" >/dev/null || echo "No CUPS server could be started: the print tests will be skipped." >&2
cd "$top/build/sanitize"
set +e
ctest --output-on-failure --timeout 900 -j "${ORVALEN_JOBS:-$(nproc)}" 2>&1 | tee ctest.log
first=${PIPESTATUS[0]}
set -e
if [ "$first" -ne 0 ]; then
  # LeakSanitizer's tracer itself can die at a test's exit ("Tracer caught
  # signal 11", "LeakSanitizer has encountered a fatal error"): the test
  # passed, the leak check crashed. Its known causes are gone (a dynamic TLS
  # block it misread, see tests/support/SanitizerOptions.cpp; Mesa's
  # shader-cache writer ending at exit, so the tests run without that
  # cache); should it happen again, the tests that failed only that way run
  # once more without the leak check; any other failure fails the run.
  failed=$(grep -cE "^\s+[0-9]+ - .*\(Failed\)" ctest.log || true)
  tracer=$(grep -c "LeakSanitizer has encountered a fatal error" ctest.log || true)
  if [ "$failed" -gt 0 ] && [ "$failed" -eq "$tracer" ]; then
    echo "$failed test(s) failed only by the leak checker's own crash; running them again without it:"
    ASAN_OPTIONS=detect_leaks=0 ctest --rerun-failed --output-on-failure --timeout 900 2>&1 | tee ctest-rerun.log
  else
    exit 1
  fi
fi
# Every reader of outside input has a fuzz target; run each briefly.
bash "$top/scripts/fuzz.sh"

# Repeat the unit-test tally last, where CI reads it.
grep -E "tests passed|tests failed" ctest.log | tail -n 1
if [ -f ctest-rerun.log ] && [ "$first" -ne 0 ]; then
  echo "Passed when run again:"; grep -E "tests passed|tests failed" ctest-rerun.log | tail -n 1
fi
