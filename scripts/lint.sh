#!/usr/bin/env bash
# Lints what the compiler and the format check do not: the C++ with clang-tidy (bugprone and
# performance checks, .clang-tidy), the page's JavaScript with eslint (web/.eslintrc.json) and
# the Python with flake8 (.flake8). Needs a configured build folder for its compile commands.
#   scripts/lint.sh [BUILD]      BUILD: the build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

mapfile -t sources < <(git ls-files 'core/*.cpp' 'report/*.cpp' 'proteome/*.cpp' 'cli/*.cpp' 'python/*.cpp')
run-clang-tidy -p "$build" -j"$(nproc)" -quiet "${sources[@]}" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u
  echo "clang-tidy: findings above (whole log: $build/clang-tidy.log)"
  status=1
}

# Debian's eslint finds its modules among Debian's Node modules; the unix formatter needs no
# colour library.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
mapfile -t scripts < <(git ls-files 'web/*.js')
eslint --no-eslintrc -c web/.eslintrc.json -f unix "${scripts[@]}" || status=1
eslint --no-eslintrc -c web/tests/.eslintrc.json -f unix web/tests/page.test.mjs || status=1

mapfile -t python < <(git ls-files '*.py' '*.pyi')
flake8 "${python[@]}" || status=1
exit $status
