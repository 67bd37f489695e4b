#!/usr/bin/env bash
# build.sh [release|sanitize]: configures and builds into build/<kind>.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
jobs=${ORVALEN_JOBS:-$(nproc)}
case "$kind" in
  release)  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALEN_TESTS=OFF) ;;
  sanitize) opts=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVALEN_SANITIZE=ON -DORVALEN_TESTS=ON) ;;
  *) echo "usage: build.sh [release|sanitize]" >&2; exit 2 ;;
esac
cmake -S "$top" -B "$top/build/$kind" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$top/build/$kind" -j "$jobs"
