#!/usr/bin/python3
"""Throughput of ormidex.dask on a cluster of 1, 2 and 4 workers (one thread each), each worker a
host of its own in a network namespace on one bridge (tests/python/netns_cluster.py), against
one ormidex.read_fasta of the same file in this process, all in one run. Needs root.

    dask_cluster.py BUILD_PYTHON_DIR FASTA [STATISTICS [READ_FASTA_THREADS [RUNS]]]

FASTA is one large plain file (bench/make_fasta.py makes one: 5,000,000 proteins of 400 residues
are 2.2 GB); ormidex.dask cuts it into partitions of 64 MiB. Each figure is the median of three
runs (RUNS, default 3); the file is in the page cache first.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from netns_cluster import Cluster  # noqa: E402

CLIENT = """
import time
from distributed import Client
import ormidex.dask

client = Client(SCHEDULER, timeout=60)
times = []
for run in range(RUNS):
    start = time.perf_counter()
    rows = ormidex.dask.read_fasta(FASTA, statistics=STATISTICS).map_partitions(len).compute().sum()
    times.append(time.perf_counter() - start)
print("rows", rows, "times", *times)
"""


def main():
    build_python, fasta = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    stats = sys.argv[3] if len(sys.argv) > 3 else "all"
    threads = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    sys.path.insert(0, build_python)
    import ormidex

    size = os.path.getsize(fasta)
    with open(fasta, "rb") as f:  # into the page cache
        while f.read(1 << 24):
            pass
    local = []
    for _ in range(runs):
        start = time.perf_counter()
        rows = len(ormidex.read_fasta(fasta, statistics=stats, threads=threads, columns=None))
        local.append(time.perf_counter() - start)
    results = [(f"ormidex.read_fasta(threads={threads}), one process", statistics.median(local), rows)]
    for workers in (1, 2, 4):
        with Cluster(workers=workers, pythonpath=build_python) as cluster:
            code = f"FASTA = {fasta!r}\nSTATISTICS = {stats!r}\nRUNS = {runs}\n{CLIENT}"
            out = cluster.run_client(code, timeout=7200)
        words = out.split()
        rows = int(words[words.index("rows") + 1])
        times = [float(t) for t in words[words.index("times") + 1:]]
        results.append((f"ormidex.dask, {workers} worker{'s' if workers > 1 else ''} × 1 thread",
                        statistics.median(times), rows))
    print(f"{size / 1e9:.2f} GB, {results[0][2]} proteins, statistics={stats!r}, {os.cpu_count()} cores; "
          f"medians of {runs} runs")
    print("| | time (s) | GB/s | × 1 worker |")
    print("|---|---:|---:|---:|")
    one = results[1][1]
    for name, seconds, rows in results:
        assert rows == results[0][2], (name, rows)
        print(f"| {name} | {seconds:.2f} | {size / 1e9 / seconds:.3f} | {one / seconds:.2f} |")
    print(f"4 workers / 1 worker: {one / results[3][1]:.2f} (goal: at least 3)")


if __name__ == "__main__":
    main()
