#!/usr/bin/env bash
# Installs what is missing, builds Ormidex with every test and runs them (the fuzz corpora
# included, replayed), after the format check and the linters; non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh app test web web-test lint
scripts/check_format.sh
scripts/build.sh test
scripts/lint.sh build
scripts/build.sh web
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
