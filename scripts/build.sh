#!/usr/bin/env bash
# build.sh [release|sanitize|tsan|fuzz|bench]: configures and builds into build/<kind>.
# tsan builds the test programs of the threaded parts with ThreadSanitizer
# (scripts/tsan.sh runs them).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
jobs=${ORVALEN_JOBS:-$(nproc)}
case "$kind" in
  release)  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALEN_TESTS=OFF) ;;
  sanitize) opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVALEN_SANITIZE=ON -DORVALEN_TESTS=ON) ;;
  tsan)     opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVALEN_TSAN=ON -DORVALEN_TESTS=ON) ;;
  bench)    opts=(-DCMAKE_BUILD_TYPE=Release -DORVALEN_TESTS=OFF -DORVALEN_BENCH=ON) ;;
  fuzz)     opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVALEN_FUZZ=ON -DORVALEN_TESTS=OFF) ;;
  *) echo "usage: build.sh [release|sanitize|tsan|fuzz|bench]" >&2; exit 2 ;;
esac
# A compiler cache, when there is one, makes rebuilds of other checkouts cheap.
if command -v ccache >/dev/null; then
  opts+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  # The test programs use a precompiled header; ccache caches such compiles
  # only when told that the header's time stamps and macros may be ignored.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${opts[@]}" >/dev/null
if [ "$kind" = fuzz ]; then
  # Only what the fuzz targets need is built.
  cmake --build "$top/build/$kind" -j "$jobs" --target fuzzers
elif [ "$kind" = tsan ]; then
  # The programs whose tests run threads: print queue, update manager and
  # HTTP client, crash handling and log, device hand-off across threads,
  # printing through the engine while frames render (and the asset tool
  # and the assets their tests read).
  cmake --build "$top/build/$kind" -j "$jobs" --target framework_tests appframe_tests platform_win32_tests \
    platform_wininet_tests platform_d3d9_tests render_tests convert_tests orvalen-encipher orvalen_assets
elif [ "$kind" = bench ]; then
  cmake --build "$top/build/$kind" -j "$jobs" --target benchmarks
else
  cmake --build "$top/build/$kind" -j "$jobs"
fi
