#!/usr/bin/env bash
# The rows of a large plain FASTA file against their floors, in one hyperfine run so that all
# share the machine's state: ormidex-stats of another build (BASE: e.g. of the commit before a
# change) and of this one at THREADS threads and by default, to standard output and to a new file
# (-o FILE); the byte histogram on THREADS threads, read with pread and mapped; dd writing as
# many bytes as the rows to a new file (the write floor). Prints each time, the ratios to the
# floors on wall and CPU time, and the core count.
#   bench/rows_floor.sh BASE FASTA [RUNS [THREADS]]   RUNS defaults to 10, THREADS to nproc - 1
#   (the writing thread has a core of its own)
set -euo pipefail
cd "$(dirname "$0")/.."
base=$1
fasta=$2
runs=${3:-10}
threads=${4:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}
new=build/cli/ormidex-stats
histogram=build/bench/byte_histogram
dir=${TMPDIR:-/tmp}/ormidex-rows-floor
mkdir -p "$dir"
data="--data aa.txt"
rows=$($new $data "$fasta" | wc -c)
echo "cores: $(nproc); $fasta, $rows bytes of rows; load $(cut -d' ' -f1 /proc/loadavg)"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$dir/floor.json" \
  --prepare "rm -f $dir/rows.tsv $dir/write-floor" \
  -n "base -j$threads" "$base $data -j$threads $fasta" \
  -n "new -j$threads" "$new $data -j$threads $fasta" \
  -n "new, default threads" "$new $data $fasta" \
  -n "histogram -t $threads" "$histogram -t $threads $fasta" \
  -n "histogram -t $threads, mmap" "$histogram --mmap -t $threads $fasta" \
  -n "write floor" "dd if=/dev/zero of=$dir/write-floor bs=1M count=$((rows / 1048576 + 1)) status=none" \
  -n "base -j$threads -o FILE" "$base $data -j$threads -o $dir/rows.tsv $fasta" \
  -n "new -j$threads -o FILE" "$new $data -j$threads -o $dir/rows.tsv $fasta" \
  -n "new, default threads, -o FILE" "$new $data -o $dir/rows.tsv $fasta" >"$dir/floor.txt"
rm -f "$dir/rows.tsv" "$dir/write-floor"
/usr/bin/python3 - "$dir/floor.json" "$threads" "$(nproc)" <<'PY'
import json
import sys

results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
threads, cores = sys.argv[2], sys.argv[3]


def cpu(name):
    return results[name]["user"] + results[name]["system"]


print("| command | median wall time (s) | CPU time (s) |")
print("|---|---:|---:|")
for name, r in results.items():
    print(f"| {name} | {r['median']:.3f} ± {r['stddev']:.3f} | {cpu(name):.3f} |")
floor = f"histogram -t {threads}"
for name in (f"base -j{threads}", f"new -j{threads}", "new, default threads"):
    print(f"{name} / {floor}: wall {results[name]['median'] / results[floor]['median']:.2f}, "
          f"CPU {cpu(name) / cpu(floor):.2f} [{cores} cores]")
both = results[floor]["median"] + results["write floor"]["median"]
for name in (f"base -j{threads} -o FILE", f"new -j{threads} -o FILE", "new, default threads, -o FILE"):
    print(f"{name} / ({floor} + write floor): wall {results[name]['median'] / both:.2f} [{cores} cores]")
PY
