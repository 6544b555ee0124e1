#!/usr/bin/env bash
# Times ormidex-stats features (aac,dpc,ctd,ctriad,paac) against ormidex-stats --statistics all on
# the 125 MB benchmark proteome (250,000 proteins of 400 residues), .npy against TSV, the Python
# call against the command line, and a protr-like numpy loop (bench/features_compare.py).
#   bench/features.sh [RUNS [OUT_DIR]]     OUT_DIR defaults to /dev/shm/ormidex-features (RAM),
#                                          so the disk's speed stays out of the figures
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
out=${2:-/dev/shm/ormidex-features}
scripts/setup.sh app test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_GUI=OFF \
  -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
cmake --build build-bench --target ormidex-stats ormidex_core -j"$(nproc)"
mkdir -p build-bench/compare
fasta=build-bench/compare/proteome.fa
[ -f "$fasta" ] || /usr/bin/python3 bench/make_fasta.py "$fasta" 250000 400
PYTHONPATH=build-bench/python /usr/bin/python3 bench/features_compare.py "$fasta" build-bench/cli/ormidex-stats \
  aa.txt "$out" "$runs"
rm -rf "$out"
