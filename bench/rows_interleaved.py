#!/usr/bin/python3
"""The rows of a large file and their floors, each command once a round, for ROUNDS rounds after
one that warms up: a load that rises or falls during the run weighs on every command alike, as it
cannot in hyperfine's runs of one command after another. Prints the medians of wall and CPU time
(getrusage of the children), the ratios to the floors and the core count.

    rows_interleaved.py BASE NEW FASTA [ROUNDS [THREADS]]

BASE and NEW are two ormidex-stats programs (the build before a change and after it), run with
the shipped aa.txt; the floors are build/bench/byte_histogram and dd writing as many bytes as the
rows to a new file; THREADS defaults to the cores less one."""
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def main():
    base, new, fasta = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    cores = len(os.sched_getaffinity(0))
    threads = sys.argv[5] if len(sys.argv) > 5 else str(max(cores - 1, 1))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = ["--data", os.path.join(root, "aa.txt")]
    histogram = os.path.join(root, "build", "bench", "byte_histogram")
    folder = tempfile.mkdtemp(prefix="ormidex-rows-")
    out, floor = os.path.join(folder, "rows.tsv"), os.path.join(folder, "write-floor")
    rows = 0
    with subprocess.Popen([new, *data, fasta], stdout=subprocess.PIPE) as child:
        while piece := child.stdout.read(1 << 20):
            rows += len(piece)
    commands = [
        (f"base -j{threads}", [base, *data, "-j", threads, fasta]),
        (f"new -j{threads}", [new, *data, "-j", threads, fasta]),
        ("new, default threads", [new, *data, fasta]),
        (f"histogram -t {threads}", [histogram, "-t", threads, fasta]),
        (f"histogram -t {threads}, mmap", [histogram, "--mmap", "-t", threads, fasta]),
        ("write floor", ["dd", "if=/dev/zero", f"of={floor}", "bs=1M", f"count={rows // 1048576 + 1}", "status=none"]),
        (f"base -j{threads} -o FILE", [base, *data, "-j", threads, "-o", out, fasta]),
        (f"new -j{threads} -o FILE", [new, *data, "-j", threads, "-o", out, fasta]),
        ("new, default threads, -o FILE", [new, *data, "-o", out, fasta]),
    ]
    times = {name: [] for name, _ in commands}
    for round_ in range(rounds + 1):
        for name, command in commands:
            for path in (out, floor):
                if os.path.exists(path):
                    os.unlink(path)
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = os.times().elapsed
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
            wall = os.times().elapsed - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            if round_ > 0:
                cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
                times[name].append((wall, cpu))
    for path in (out, floor):
        if os.path.exists(path):
            os.unlink(path)
    os.rmdir(folder)
    median = {name: (statistics.median(t[0] for t in v), statistics.median(t[1] for t in v))
              for name, v in times.items()}
    print(f"cores: {cores}; {fasta}, {rows} bytes of rows; {rounds} rounds; load at the end "
          f"{os.getloadavg()[0]:.1f}")
    print("| command | median wall time (s) | median CPU time (s) |")
    print("|---|---:|---:|")
    for name, (wall, cpu) in median.items():
        print(f"| {name} | {wall:.3f} | {cpu:.3f} |")
    hist = median[f"histogram -t {threads}"]
    both = hist[0] + median["write floor"][0]
    for name in (f"base -j{threads}", f"new -j{threads}", "new, default threads"):
        print(f"{name} / histogram -t {threads}: wall {median[name][0] / hist[0]:.2f}, "
              f"CPU {median[name][1] / hist[1]:.2f} [{cores} cores]")
    for name in (f"base -j{threads} -o FILE", f"new -j{threads} -o FILE", "new, default threads, -o FILE"):
        print(f"{name} / (histogram -t {threads} + write floor): wall {median[name][0] / both:.2f} [{cores} cores]")


if __name__ == "__main__":
    main()
