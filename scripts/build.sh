#!/usr/bin/env bash
# Configures and builds Ormidex in build/.
#   scripts/build.sh app     only the program, without the tests and their packages
#   scripts/build.sh test    everything, warnings as errors
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-test}" in
  app)
    # A build folder that already has the tests keeps them; a new one gets only the program.
    options=()
    if [ ! -f build/CMakeCache.txt ]; then
      options=(-DORMIDEX_TESTS=OFF)
    fi
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
    cmake --build build --target ormidex -j"$(nproc)" ;;
  test)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_TESTS=ON -DORMIDEX_WERROR=ON
    cmake --build build -j"$(nproc)" ;;
  *)
    echo "build.sh: app or test" >&2
    exit 2 ;;
esac
