#!/usr/bin/env bash
# Times ormidex-stats profile against another build of it (BASE: e.g. one of the commit before a
# change), in one hyperfine run so both share the machine's state, and gives each one's peak
# memory (time -v): on a synthetic proteome (50,000 proteins of 400 residues, fixed seed) and on
# one record of 30 M residues, both written to /dev/null.
#   bench/profile.sh BASE [NEW [RUNS]]    NEW defaults to build/cli/ormidex-stats, RUNS to 5
set -euo pipefail
cd "$(dirname "$0")/.."
base=$1
new=${2:-build/cli/ormidex-stats}
runs=${3:-5}
dir=${TMPDIR:-/tmp}/ormidex-profile-bench
mkdir -p "$dir"
[ -f "$dir/proteome.fa" ] || /usr/bin/python3 bench/make_fasta.py "$dir/proteome.fa" 50000 400
[ -f "$dir/long.fa" ] || /usr/bin/python3 - "$dir/long.fa" <<'PY'
import random, sys
rng = random.Random(37)
with open(sys.argv[1], "w") as f:
    f.write(">long\n")
    line = "".join(rng.choice("ACDEFGHIKLMNPQRSTVWY") for _ in range(60_000))
    for _ in range(500):
        f.write(line + "\n")
PY
echo "cores: $(nproc)"
for input in proteome.fa long.fa; do
  hyperfine -N -w 1 -r "$runs" -n base -n new \
    "$base profile -o /dev/null $dir/$input" "$new profile -o /dev/null $dir/$input"
  for program in "$base" "$new"; do
    peak=$(/usr/bin/time -f %M "$program" profile -o /dev/null "$dir/$input" 2>&1 >/dev/null | tail -1)
    echo "$input $program: peak $((peak / 1024)) MB"
  done
done
