#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each one briefly
# (ORVALEN_FUZZ_SECONDS, default 20) from its seeds in
# tests/fixtures/fuzz/<Name>/. A crash fails the run and leaves the input in
# build/fuzz/artifacts/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${ORVALEN_FUZZ_SECONDS:-20}
bash "$top/scripts/build.sh" fuzz
out="$top/build/fuzz"
mkdir -p "$out/artifacts"
shopt -s nullglob
targets=("$out"/fuzzers/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  seeds="$top/tests/fixtures/fuzz/${name%_fuzz}"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "fuzz: $name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$top/tests/lsan.supp" \
      "$t" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=0 \
      -artifact_prefix="$out/artifacts/$name-" "${dirs[@]}" >"$out/$name.log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -n 40 "$out/$name.log"; failed=1
  fi
done
exit $failed
