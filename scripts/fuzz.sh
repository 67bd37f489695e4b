#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each one briefly from
# its seeds in tests/fixtures/fuzz/<Name>/. The run is repeatable: a fixed
# seed and a fixed number of inputs (ORVALEN_FUZZ_RUNS, default 20000), so a
# failure seen once is seen again. A target whose inputs are slow (each
# starts a server or writes files) names its own count in
# tests/fixtures/fuzz/<Name>/runs. ORVALEN_FUZZ_SECONDS instead runs each
# target for that long with a random seed, for hunting. A crash fails the run
# and leaves the input in build/fuzz/artifacts/. Targets run side by side,
# ORVALEN_JOBS at a time (default: every core); each is one process, and
# none shares a file with another, so the budget per target is the same
# however many run at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${ORVALEN_FUZZ_SECONDS:-}" ]; then
  budget=(-max_total_time="$ORVALEN_FUZZ_SECONDS")
else
  budget=(-seed=1 -runs="${ORVALEN_FUZZ_RUNS:-20000}")
fi
bash "$top/scripts/build.sh" fuzz
out="$top/build/fuzz"
mkdir -p "$out/artifacts"
shopt -s nullglob
targets=("$out"/fuzzers/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
jobs=${ORVALEN_JOBS:-$(nproc)}
# run_target <program>: one target's run; its output goes to <name>.log.
# <name>.failed stays unless the run got through, whatever stopped it.
run_target() {
  local t=$1 name corpus seeds dirs run
  name=$(basename "$t")
  : >"$out/$name.failed"
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  seeds="$top/tests/fixtures/fuzz/${name%_fuzz}"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  run=("${budget[@]}")
  if [ -z "${ORVALEN_FUZZ_SECONDS:-}" ] && [ -z "${ORVALEN_FUZZ_RUNS:-}" ] && [ -f "$seeds/runs" ]; then
    run=(-seed=1 -runs="$(tr -dc 0-9 < "$seeds/runs")")
  fi
  echo "fuzz: $name ${run[*]}"
  if ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$t" "${run[@]}" -rss_limit_mb=4096 -print_final_stats=0 \
      -artifact_prefix="$out/artifacts/$name-" "${dirs[@]}" >"$out/$name.log" 2>&1; then
    rm -f "$out/$name.failed"
  fi
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" &
done
wait
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  if [ -f "$out/$name.failed" ]; then
    echo "fuzz: $name FAILED"; tail -n 40 "$out/$name.log"; failed=1
  fi
done
exit $failed
