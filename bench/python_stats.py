#!/usr/bin/python3
"""Times ormidex.read_fasta(PATH, statistics=["all"]) in one Python process against
  - a Biopython ProteinAnalysis loop computing the same values (biopython_stats.all_values), once,
  - ormidex-stats --statistics all writing a file, as a program (its start included),
  - ormidex.from_sequences of the same records already in memory (ids and sequences as lists),
  - read_fasta and from_sequences with the default statistics (the 20 counts),
and `import ormidex` in a fresh interpreter against the interpreter starting alone; prints the
figures and the ratios. The package must be importable (PYTHONPATH).

    python_stats.py FASTA ORMIDEX_STATS AA_TXT [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import biopython_stats  # noqa: E402
import ormidex  # noqa: E402


def timed(action, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times), max(times)


def main():
    fasta, stats, data = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    ormidex.read_fasta(fasta, statistics=["all"])  # warm-up: the file in the page cache
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "stats.tsv")
        command = [stats, "--data", data, "--statistics", "all", "-o", out, fasta]
        subprocess.run(command, check=True)
        # Alternated, so that both see the same state of the machine.
        py, cli = [], []
        for _ in range(runs):
            py.append(timed(lambda: ormidex.read_fasta(fasta, statistics=["all"]), 1)[0])
            cli.append(timed(lambda: subprocess.run(command, check=True), 1)[0])
    ids, sequences = [], []
    with open(fasta) as f:
        for line in f:
            if line.startswith(">"):
                ids.append(line[1:].rstrip("\n"))
                sequences.append([])
            else:
                sequences[-1].append(line.rstrip("\n"))
    sequences = ["".join(s) for s in sequences]
    seq_all, read_all, seq_number, read_number = [], [], [], []
    for _ in range(runs):
        seq_all.append(timed(lambda: ormidex.from_sequences(sequences, ids=ids, statistics=["all"]), 1)[0])
        read_all.append(timed(lambda: ormidex.read_fasta(fasta, statistics=["all"]), 1)[0])
        seq_number.append(timed(lambda: ormidex.from_sequences(sequences, ids=ids), 1)[0])
        read_number.append(timed(lambda: ormidex.read_fasta(fasta), 1)[0])
    imports, bare = [], []
    for _ in range(max(runs, 5)):
        imports.append(timed(lambda: subprocess.run([sys.executable, "-c", "import ormidex"], check=True), 1)[0])
        bare.append(timed(lambda: subprocess.run([sys.executable, "-c", "pass"], check=True), 1)[0])

    frame = ormidex.read_fasta(fasta, statistics=["all"])
    start = time.perf_counter()
    bio = biopython_stats.all_values(fasta)
    bio_time = time.perf_counter() - start

    py_median, cli_median = statistics.median(py), statistics.median(cli)
    print(f"{len(frame)} proteins, {os.path.getsize(fasta) / 1e6:.1f} MB; medians of {runs} runs")
    print("| | time (s) | × ormidex.read_fasta |")
    print("|---|---:|---:|")
    print(f"| ormidex.read_fasta(statistics=['all']) | {py_median:.3f} (min {min(py):.3f}) | 1.00 |")
    print(f"| ormidex-stats --statistics all -o FILE | {cli_median:.3f} (min {min(cli):.3f}) | {cli_median / py_median:.2f} |")
    print(f"| Biopython ProteinAnalysis loop (1 run, {len(bio)} rows) | {bio_time:.3f} | {bio_time / py_median:.1f} |")
    m = statistics.median
    print(f"| ormidex.from_sequences(statistics=['all']) | {m(seq_all):.3f} | {m(seq_all) / py_median:.2f} |")
    print(f"| ormidex.read_fasta() (the counts) | {m(read_number):.3f} | {m(read_number) / py_median:.2f} |")
    print(f"| ormidex.from_sequences() (the counts) | {m(seq_number):.3f} | {m(seq_number) / py_median:.2f} |")
    print(f"| import ormidex, less the interpreter's start | {m(imports) - m(bare):.3f} | |")
    print(f"read_fasta / ormidex-stats: {py_median / cli_median:.2f} (goal: at most 1.2)")
    print(f"from_sequences / read_fasta, all: {m(seq_all) / m(read_all):.2f}, counts: "
          f"{m(seq_number) / m(read_number):.2f} (goal: at most 1.3)")
    print(f"import ormidex: {1000 * (m(imports) - m(bare)):.1f} ms (goal: well under 50 ms)")
    print(f"Biopython / read_fasta: {bio_time / py_median:.1f} (goal: at least 50)")


if __name__ == "__main__":
    main()
