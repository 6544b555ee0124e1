#!/usr/bin/env bash
# Times ormidex-stats's default rows of one plain gzip file (not BGZF) against igzip -dc (ISA-L,
# the fastest one-thread inflater here), in one hyperfine run so that they share the machine's
# state: ormidex-stats on 14 threads (the file decoded in parts from block starts found in it)
# and on one (the stream), and the parts inflated alone on every thread (their floor). Prints the
# core count and load before and after: the machine may be shared.
#   bench/parallel_gzip.sh FILE.gz [RUNS]     RUNS timed runs of each (default 5), after one warm-up
set -euo pipefail
cd "$(dirname "$0")/.."
file=${1:?usage: bench/parallel_gzip.sh FILE.gz [RUNS]}
runs=${2:-5}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_GUI=OFF \
  -DBUILD_TESTING=ON -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
cmake --build build-bench --target ormidex-stats bgzf_inflate -j"$(nproc)" >/dev/null
echo "cores: $(nproc); $(uptime)"
hyperfine -N -w1 -r"$runs" \
  "sh -c 'igzip -dc $file > /dev/null'" \
  "build-bench/cli/ormidex-stats $file -o /dev/null -j14" \
  "build-bench/cli/ormidex-stats $file -o /dev/null -j1" \
  "build-bench/bench/bgzf_inflate $file"
echo "after: $(uptime)"
