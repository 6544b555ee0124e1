#!/usr/bin/python3
"""ormidex.read_fasta(FASTA, statistics=["all"]) against ormidex-stats --statistics all -o FILE,
alternated in one run: each Python figure is one read in a fresh interpreter (numpy and pandas
imported first, by a read of a tiny file), so that the module folders given (a baseline build
and the new one, say) are timed side by side; the peak memory of the read is that process's
maximum resident size less its size before the read, against the frame's own size
(memory_usage(deep=True)).

    python_pace.py FASTA ORMIDEX_STATS RUNS MODULE_DIR [MODULE_DIR ...]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

CHILD = r"""
import io, json, os, resource, sys, time
sys.path.insert(0, sys.argv[1])
import ormidex
ormidex.read_fasta(io.BytesIO(b">a\nMKV\n"), statistics=["all"])
before = int(open("/proc/self/statm").read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
start = time.perf_counter()
frame = ormidex.read_fasta(sys.argv[2], statistics=["all"])
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(json.dumps({"seconds": seconds, "rows": len(frame), "peak": peak - before,
                  "frame": int(frame.memory_usage(deep=True).sum())}))
"""


def main():
    fasta, stats, runs, modules = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    with open(fasta, "rb") as f:  # into the page cache
        while f.read(1 << 24):
            pass
    results = {name: [] for name in ["cli"] + modules}
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "stats.tsv")
        command = [stats, "--statistics", "all", "-o", out, fasta]
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run(command, check=True)
            results["cli"].append({"seconds": time.perf_counter() - start})
            for module in modules:
                done = subprocess.run([sys.executable, "-c", CHILD, module, fasta], check=True,
                                      capture_output=True, text=True)
                results[module].append(json.loads(done.stdout))
    cli = statistics.median(r["seconds"] for r in results["cli"])
    print(f"{os.path.getsize(fasta) / 1e6:.0f} MB, {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; "
          f"medians of {runs} alternated runs")
    print("| | time (s) | min–max | × ormidex-stats | peak / frame |")
    print("|---|---:|---:|---:|---:|")
    times = [r["seconds"] for r in results["cli"]]
    print(f"| ormidex-stats --statistics all -o FILE | {cli:.3f} | {min(times):.3f}–{max(times):.3f} | 1.00 | |")
    for module in modules:
        times = [r["seconds"] for r in results[module]]
        median = statistics.median(times)
        ratio = statistics.median(r["peak"] / r["frame"] for r in results[module])
        print(f"| read_fasta(statistics=['all']), {module} | {median:.3f} | {min(times):.3f}–{max(times):.3f} | "
              f"{median / cli:.2f} | {ratio:.2f} |")


if __name__ == "__main__":
    main()
