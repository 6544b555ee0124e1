#!/usr/bin/python3
"""Times ormidex.read_fasta(PATH, statistics=["all"]) in one Python process against
  - a Biopython ProteinAnalysis loop computing the same values (biopython_stats.all_values), once,
  - ormidex-stats --statistics all writing a file, as a program (its start included),
and prints the figures and the ratios. The package must be importable (PYTHONPATH).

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
    print(f"read_fasta / ormidex-stats: {py_median / cli_median:.2f} (goal: at most 1.5)")
    print(f"Biopython / read_fasta: {bio_time / py_median:.1f} (goal: at least 50)")


if __name__ == "__main__":
    main()
