#!/usr/bin/python3
"""Throughput of ormidex.dask on a local cluster of 1, 2, 4 and 8 worker processes (one thread
each, LocalCluster) against ormidex in one process on the same file, all in one run, for one or
more module folders (a baseline build and the new one, say), alternated:

    dask_local.py FASTA STATISTICS RUNS MODULE_DIR [MODULE_DIR ...]

Each Dask figure computes every row of the file and keeps only the row counts
(``map_partitions(len)``); the one-process figures do the same through ``iter_fasta`` in chunks of
250,000 rows (``read_fasta``'s own reading, without holding a frame as large as the file), with
one thread (the work of one worker) and with the default threads. Medians of RUNS. The file is
read into the page cache first. Worker counts above the machine's cores are left out.
"""
import json
import os
import statistics
import subprocess
import sys

CHILD = r"""
import json, sys, time, warnings
sys.path.insert(0, sys.argv[1])
import ormidex, ormidex.dask
fasta, stats, what = sys.argv[2], sys.argv[3], sys.argv[4]
warnings.simplefilter("ignore")
if what.startswith("local"):
    threads = int(what.split(":")[1])
    start = time.perf_counter()
    rows = sum(len(f) for f in ormidex.iter_fasta(fasta, statistics=stats, threads=threads, chunk_size=250_000))
    seconds = time.perf_counter() - start
    parts = 1
else:
    import distributed
    workers = int(what)
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        client.run(lambda: ormidex.read_fasta(fasta, statistics=stats, columns=["id"]) is None)  # imports, cache
        start = time.perf_counter()
        frame = ormidex.dask.read_fasta(fasta, statistics=stats)
        rows = int(frame.map_partitions(len).compute().sum())
        seconds = time.perf_counter() - start
        parts = frame.npartitions
print(json.dumps({"seconds": seconds, "rows": rows, "parts": parts}))
"""


def main():
    fasta, stats, runs, modules = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    with open(fasta, "rb") as f:
        while f.read(1 << 24):
            pass
    cores = os.cpu_count() or 1
    cases = ["local:1", f"local:{min(cores, 8)}"] + [str(n) for n in (1, 2, 4, 8) if n <= cores]
    times = {(m, c): [] for m in modules for c in cases}
    rows = {}
    parts = {}
    for _ in range(runs):
        for case in cases:
            for module in modules:
                done = subprocess.run([sys.executable, "-c", CHILD, module, fasta, stats, case], check=True,
                                      capture_output=True, text=True)
                result = json.loads(done.stdout.strip().splitlines()[-1])
                times[(module, case)].append(result["seconds"])
                rows.setdefault(module, set()).add(result["rows"])
                parts[(module, case)] = result["parts"]
    size = os.path.getsize(fasta)
    print(f"{size / 1e9:.2f} GB, statistics={stats!r}, {cores} cores, load {os.getloadavg()[0]:.1f}; "
          f"medians of {runs} runs")
    for module in modules:
        assert len(rows[module]) == 1, rows[module]
        print(f"\n{module}: {rows[module].pop()} rows")
        print("| | partitions | time (s) | GB/s | × 1 worker | 1 thread / this |")
        print("|---|---:|---:|---:|---:|---:|")
        one = statistics.median(times[(module, "1")])
        alone = statistics.median(times[(module, "local:1")])
        for case in cases:
            seconds = statistics.median(times[(module, case)])
            name = (f"one process, iter_fasta(threads={case.split(':')[1]})" if case.startswith("local")
                    else f"ormidex.dask, {case} worker{'s' if case != '1' else ''} × 1 thread")
            print(f"| {name} | {parts[(module, case)]} | {seconds:.2f} | {size / 1e9 / seconds:.3f} | "
                  f"{one / seconds:.2f} | {alone / seconds:.2f} |")


if __name__ == "__main__":
    main()
