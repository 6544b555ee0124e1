#!/bin/bash
# The command line and the Python module, without Qt, into $PREFIX.
set -euxo pipefail

cmake -S "${SRC_DIR}" -B build-conda ${CMAKE_ARGS:-} \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="${PREFIX}" \
    -DCMAKE_PREFIX_PATH="${PREFIX}" \
    -DORMIDEX_GUI=OFF \
    -DBUILD_TESTING=OFF \
    -DORMIDEX_PYTHON=ON \
    -DPython_EXECUTABLE="${PYTHON}"
cmake --build build-conda -j"${CPU_COUNT:-1}"
cmake --install build-conda
