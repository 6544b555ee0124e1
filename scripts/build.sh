#!/usr/bin/env bash
# Configures and builds Ormidex in build/.
#   scripts/build.sh app     what gets installed (both programs, their man pages), no tests
#   scripts/build.sh test    everything, the tests included, warnings as errors
#   scripts/build.sh web     the browser page in build-web/ (static files), with emscripten
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache, where installed, makes a rebuild in a fresh clone cheap; paths below here count as the same.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case "${1:-test}" in
  app)
    # A new build folder gets no tests (BUILD_TESTING is off by default); one that already has
    # them keeps them, but only what "cmake --install" takes is built.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --target installables -j"$(nproc)" ;;
  test)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DORMIDEX_WERROR=ON "${launcher[@]}"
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
