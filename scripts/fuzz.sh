#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one in turn on a copy of its
# seed corpus (build-fuzz/corpus-run/, outside the sources). Any arguments go to every run as libFuzzer options;
# without any, each target runs for 30 seconds. Exits non-zero as soon as a target finds anything;
# the input that did it is left in build-fuzz/findings/.
#   scripts/fuzz.sh                     the short run CI does after the tests
#   scripts/fuzz.sh -runs=10000000      a long run
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh app fuzz
targets=(reader counts fasta pieces gunzip report parallel_gzip scale_file)

options=("$@")
if ((${#options[@]} == 0)); then
  options=(-max_total_time=30)
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORMIDEX_FUZZ=ON -DORMIDEX_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}" -j"$(nproc)"

mkdir -p build-fuzz/findings
for corpus in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus-run/$corpus"
  cp -n "fuzz/corpus/$corpus"/* "build-fuzz/corpus-run/$corpus/"
  echo "== fuzz_$corpus ${options[*]}"
  # A hang counts as a finding: no input of a few kilobytes takes seconds.
  "build-fuzz/fuzz/fuzz_$corpus" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/fuzz_$corpus-" "${options[@]}" "build-fuzz/corpus-run/$corpus"
done
