#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one in turn on a copy of its
# seed corpus (fuzz/corpus-run/, not tracked). Any arguments go to every run as libFuzzer options;
# without any, each target runs for 30 seconds. Exits non-zero as soon as a target finds anything;
# the input that did it is left in build-fuzz/findings/.
#   scripts/fuzz.sh                     the short run test.sh does
#   scripts/fuzz.sh -runs=10000000      a long run
set -euo pipefail
cd "$(dirname "$0")/.."

options=("$@")
if ((${#options[@]} == 0)); then
  options=(-max_total_time=30)
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORMIDEX_FUZZ=ON -DORMIDEX_GUI=OFF -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
cmake --build build-fuzz --target fuzz_reader fuzz_counts -j"$(nproc)"

mkdir -p build-fuzz/findings
for corpus in reader counts; do
  mkdir -p "fuzz/corpus-run/$corpus"
  cp -n "fuzz/corpus/$corpus"/* "fuzz/corpus-run/$corpus/"
  echo "== fuzz_$corpus ${options[*]}"
  # A hang counts as a finding: no input of a few kilobytes takes seconds.
  "build-fuzz/fuzz/fuzz_$corpus" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/fuzz_$corpus-" "${options[@]}" "fuzz/corpus-run/$corpus"
done
