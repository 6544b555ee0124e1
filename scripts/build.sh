#!/usr/bin/env bash
# Configures and builds Ormidex in build/.
#   scripts/build.sh app     only the program, without the tests and their packages
#   scripts/build.sh test    everything, warnings as errors
#   scripts/build.sh web     the browser page in build-web/ (static files), with emscripten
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
  web)
    # Debian's emscripten finds its optimizer's acorn among Debian's Node modules.
    export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
    emcmake cmake -S web -B build-web-cmake -DCMAKE_BUILD_TYPE=Release -DORMIDEX_WEB_OUT="$PWD/build-web"
    cmake --build build-web-cmake -j"$(nproc)" ;;
  *)
    echo "build.sh: app, test or web" >&2
    exit 2 ;;
esac
