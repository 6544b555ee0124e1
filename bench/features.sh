#!/usr/bin/env bash
# Times ormidex-stats features (aac,dpc,ctd,ctriad,paac, and descriptors) against ormidex-stats
# --statistics all on the 125 MB benchmark proteome (250,000 proteins of 400 residues) in one
# hyperfine run per output sink, .npy against TSV, the Python call against the command line, and a
# protr-like numpy loop (bench/features_compare.py). Prints the core count with the figures.
#   bench/features.sh [RUNS [OUT_DIR [BUILD]]]   OUT_DIR defaults to /dev/shm/ormidex-features (RAM),
#                                                so the disk's speed stays out of the figures; BUILD,
#                                                a build folder to take the programs from (default:
#                                                build-bench, configured and built here)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
out=${2:-/dev/shm/ormidex-features}
build=${3:-}
if [ -z "$build" ]; then
  scripts/setup.sh app test
  build=build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_GUI=OFF -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
  cmake --build "$build" --target ormidex-stats ormidex_core -j"$(nproc)"
fi
mkdir -p "$build/compare"
fasta=$build/compare/proteome.fa
[ -f "$fasta" ] || /usr/bin/python3 bench/make_fasta.py "$fasta" 250000 400
trap 'rm -rf "$out"' EXIT
PYTHONPATH=$build/python /usr/bin/python3 bench/features_compare.py "$fasta" "$build/cli/ormidex-stats" \
  aa.txt "$out" "$runs"
