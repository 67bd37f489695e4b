#!/usr/bin/env bash
# tsan.sh: builds the test programs of the threaded parts with ThreadSanitizer
# (build.sh tsan) and runs them; each race report goes to
# build/tsan/tsan-reports/ and the run fails when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh" tsan
reports="$top/build/tsan/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export SDL_VIDEODRIVER=offscreen
# Libraries that run threads of their own which ThreadSanitizer cannot see
# synchronise (they are not built with it): llvmpipe's rasteriser threads
# and GraphicsMagick's OpenMP workers. Run both single-threaded, so that
# every report is about our threads.
export LP_NUM_THREADS=0 OMP_NUM_THREADS=1
# The crash tests fork the test program and start threads in the child, as
# the crash handler does; ThreadSanitizer would end such a child at once.
export TSAN_OPTIONS="log_path=$reports/report second_deadlock_stack=1 halt_on_error=0 die_after_fork=0 ${TSAN_OPTIONS:-}"
export ORVALEN_CUPS_DIR=$(mktemp -d /tmp/orvalen-cups-tsan-XXXXXX)
trap 'bash "$top/scripts/start-cups.sh" --stop' EXIT
status=0
for folder in framework appframe platform/win32 platform/wininet platform/d3d9 render; do
  (cd "$top/build/tsan/$folder" && ctest --output-on-failure --timeout 900 -j "${ORVALEN_JOBS:-$(nproc)}") || status=1
done
# Of the engine's tests only the suite whose threads meet: among them a print
# through the worker's engine while this thread renders frames on the same
# device.
(cd "$top/build/tsan/convert" && ctest --output-on-failure --timeout 1800 -R '^convert_tests\.ScaledPrint$') || status=1
if compgen -G "$reports/report*" >/dev/null; then
  echo "ThreadSanitizer reported:" >&2
  grep -h "^WARNING: ThreadSanitizer" "$reports"/report* | sort | uniq -c >&2
  status=1
fi
exit $status
