#!/usr/bin/env bash
# Times ormidex-stats against its peers on one synthetic proteome (250,000 proteins of 400
# residues, fixed seed), all in one hyperfine run so that they share the machine's state:
#   ormidex-stats           the 20 counts and the molecular weight (its default columns)
#   ormidex-stats --statistics all   every column: counts, classes and the protein's properties
#   seqkit fx2tab           the name, the length and the 20 letter contents (-n -l -B A … -B Y)
#   EMBOSS pepstats         its report for every protein
#   Biopython               a ProteinAnalysis loop: the 20 counts and the molecular weight
#   byte histogram          one plain pass counting every byte of the file: the floor, on one
#                           thread and on every core the process may use, read with pread and
#                           from the file mapped; and a memchr pass that only finds the line
#                           ends, on one thread and on all
#   write floor             dd writing as many bytes as the default rows to a new file
#   ormidex-stats -o FILE   the default rows written to a new file
#   ormidex-stats report    the proteome report (HTML and JSON), with its peak memory from time -v
# and the same file gzip-compressed, read by ormidex-stats, decompressed by zcat, igzip (ISA-L,
# the fastest one-thread inflater here) and pigz, and inflated alone by ormidex-stats's own
# inflater (its floor); and a bgzip (BGZF) copy, read by ormidex-stats and decompressed by igzip,
# and inflated alone on every thread as ormidex-stats does it (its floor).
# Installs the tools from Debian, builds in build-bench/, writes build-bench/compare/ (the data,
# hyperfine's JSON and Markdown) and docs/ormidex-stats-speed.png, and prints the table.
#   bench/compare.sh [RUNS]       RUNS timed runs of each command (default 5), after one warm-up
#   bench/compare.sh RUNS FASTA   the rows and their floors alone on another plain FASTA file (its
#       .gz and .bgz copies beside it are made when missing, never changed), without the peers,
#       which would take hours on a large file; writes build-bench/compare/FILE-NAME/ instead
#   bench/compare.sh python [RUNS]
#       the Python module instead: ormidex.read_fasta(statistics=["all"]) on 20,000 proteins of 400
#       residues against a Biopython loop computing the same values and against ormidex-stats
#       --statistics all writing a file, timed inside one /usr/bin/python3 (bench/python_stats.py)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = python ]; then
  runs=${2:-5}
  scripts/setup.sh app test
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_GUI=OFF \
    -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
  cmake --build build-bench --target ormidex-stats ormidex_core -j"$(nproc)"
  mkdir -p build-bench/compare
  fasta=build-bench/compare/proteome-20k.fa
  [ -f "$fasta" ] || /usr/bin/python3 bench/make_fasta.py "$fasta" 20000 400
  PYTHONPATH=build-bench/python /usr/bin/python3 bench/python_stats.py "$fasta" \
    build-bench/cli/ormidex-stats aa.txt "$runs"
  exit
fi
runs=${1:-5}
given=${2:-}

scripts/setup.sh app test
packages=(hyperfine seqkit emboss python3-biopython python3-numpy python3-matplotlib gzip time isal pigz tabix)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIDEX_GUI=OFF \
  -DBUILD_TESTING=ON -DORMIDEX_SANITIZED_CORE=OFF >/dev/null
cmake --build build-bench --target ormidex-stats byte_histogram bgzf_inflate -j"$(nproc)"

work=build-bench/compare
if [ -n "$given" ]; then
  fasta=$given
  work=$work/$(basename "$given")
  mkdir -p "$work"
else
  mkdir -p "$work"
  fasta=$work/proteome.fa
  if [ ! -f "$fasta" ]; then
    # Debian's own Python: the one with numpy and Biopython.
    /usr/bin/python3 bench/make_fasta.py "$fasta" 250000 400
  fi
fi
[ -f "$fasta.gz" ] || gzip -c -6 "$fasta" >"$fasta.gz"
[ -f "$fasta.bgz" ] || bgzip -@"$(nproc)" -c "$fasta" >"$fasta.bgz"

stats="build-bench/cli/ormidex-stats --data aa.txt"
report="build-bench/cli/ormidex-stats report $fasta -o $work/report.html --json $work/report.json --data aa.txt"
cores=$(nproc)
echo "$cores" >"$work/cores"
# The default rows' size, for the write floor: dd writes as many bytes to a new file.
rows_bytes=$($stats "$fasta" | wc -c)
letters=""
for a in A C D E F G H I K L M N P Q R S T V W Y; do letters+=" -B $a"; done

# Every tool writes its rows; hyperfine throws the output away. The write floor and -o FILE write
# a new file each run (replacing one would also time the old one's removal).
histogram=build-bench/bench/byte_histogram
commands=(
  -n "ormidex-stats" "$stats $fasta"
  -n "ormidex-stats --statistics all" "$stats --statistics all $fasta"
)
if [ -z "$given" ]; then
  commands+=(
    -n "seqkit fx2tab" "seqkit fx2tab -n -l$letters $fasta"
    -n "EMBOSS pepstats" "pepstats -sequence $fasta -outfile /dev/null -auto"
    -n "Biopython ProteinAnalysis" "/usr/bin/python3 bench/biopython_stats.py $fasta"
  )
fi
commands+=(
  -n "byte histogram" "$histogram $fasta"
  -n "byte histogram, $cores threads" "$histogram -t $cores $fasta"
  -n "byte histogram, mmap" "$histogram --mmap $fasta"
  -n "byte histogram, $cores threads, mmap" "$histogram --mmap -t $cores $fasta"
  -n "memchr pass" "$histogram --memchr $fasta"
  -n "memchr pass, $cores threads" "$histogram --memchr -t $cores $fasta"
  -n "write floor" "dd if=/dev/zero of=$work/write-floor bs=1M count=$((rows_bytes / 1048576 + 1)) status=none"
  -n "ormidex-stats -o FILE" "$stats -o $work/rows.tsv $fasta"
  -n "ormidex-stats, gzip" "$stats $fasta.gz"
  -n "zcat" "zcat $fasta.gz"
)
[ -z "$given" ] && commands+=(-n "ormidex-stats report" "$report")
commands+=(
  -n "igzip -dc" "igzip -dc $fasta.gz"
  -n "pigz -dc" "pigz -dc $fasta.gz"
  -n "inflate alone, gzip" "build-bench/bench/bgzf_inflate --stream $fasta.gz"
  -n "ormidex-stats, bgzip" "$stats $fasta.bgz"
  -n "igzip -dc, bgzip" "igzip -dc $fasta.bgz"
  -n "inflate alone, bgzip" "build-bench/bench/bgzf_inflate $fasta.bgz"
)
hyperfine --warmup 1 --runs "$runs" --style basic --prepare "rm -f $work/write-floor $work/rows.tsv" \
  --export-json "$work/compare.json" --export-markdown "$work/compare.md" "${commands[@]}"
rm -f "$work/write-floor" "$work/rows.tsv"

# Peak memory (maximum resident set size) of the report and of the rows.
names=(rows)
[ -z "$given" ] && names+=(report)
for name in "${names[@]}"; do
  if [ "$name" = report ]; then command=$report; else command="$stats $fasta"; fi
  /usr/bin/time -v $command 2>&1 >/dev/null | awk -v n="$name" '/Maximum resident/ {print $NF}' >"$work/peak-$name.kb"
done

chart=docs/ormidex-stats-speed.png
[ -n "$given" ] && chart=$work/speed.png
/usr/bin/python3 bench/compare_report.py "$work/compare.json" "$fasta" "$chart"
