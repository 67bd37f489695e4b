#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them all; extra arguments go to
# every benchmark (e.g. --benchmark_filter=...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" bench
for b in "$top"/build/bench/benchmarks/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
