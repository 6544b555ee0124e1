#!/usr/bin/env bash
# Installs what is missing, builds Ormidex and runs every test; non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
# A short bounded run of each fuzz target; a finding fails the run.
scripts/fuzz.sh -max_total_time=30
