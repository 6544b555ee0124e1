#!/usr/bin/env bash
# Configures and builds Ormidex in build/.
#   scripts/build.sh app     what gets installed (both programs, their man pages), no tests
#   scripts/build.sh test    everything, the tests included, warnings as errors
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-test}" in
  app)
    # A new build folder gets no tests (BUILD_TESTING is off by default); one that already has
    # them keeps them, but only what "cmake --install" takes is built.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --target installables -j"$(nproc)" ;;
  test)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DORMIDEX_WERROR=ON
    cmake --build build -j"$(nproc)" ;;
  *)
    echo "build.sh: app or test" >&2
    exit 2 ;;
esac
