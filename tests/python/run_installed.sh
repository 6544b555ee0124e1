#!/usr/bin/env bash
# Installs the package ormidex from the source tree with pip into a temporary folder, as a user
# would from a clone, and runs the pytest suite against that copy.
#   run_installed.sh PYTHON SOURCE_DIR ORMIDEX_STATS
set -euo pipefail
python=$1 source=$2 stats=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m pip install --quiet --no-build-isolation --no-deps --no-index --target "$work/site" "$source"
cd "$work"
PYTHONPATH="$work/site" ORMIDEX_STATS="$stats" ORMIDEX_SOURCE_DIR="$source" \
  "$python" -m pytest -q -p no:cacheprovider "$source/tests/python"
