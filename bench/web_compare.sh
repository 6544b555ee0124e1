#!/usr/bin/env bash
# The browser page against ormidex-stats on the synthetic proteome of compare.sh (250,000 proteins
# of 400 residues, 125 MB): the page in Debian's Chromium (web/tests/bench.mjs), ormidex-stats on
# one thread in the same session. Prints the times and their ratios.
#   bench/web_compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
scripts/setup.sh app web  # web: also the tests' npm packages, which bench.mjs uses
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_GUI=OFF -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
cmake --build build-bench --target ormidex-stats -j"$(nproc)"
scripts/build.sh web
mkdir -p build-bench/compare
fasta=build-bench/compare/proteome.fa
[ -f "$fasta" ] || /usr/bin/python3 bench/make_fasta.py "$fasta"
(cd web/tests && node bench.mjs "$OLDPWD/$fasta" "$OLDPWD/build-bench/cli/ormidex-stats" "$OLDPWD/aa.txt" "$runs")
