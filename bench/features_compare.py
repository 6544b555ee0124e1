#!/usr/bin/env python3
"""Times ormidex-stats features against ormidex-stats --statistics all on one file, in one run so
that they share the machine's state, and against a protr-like loop: numpy, one protein at a time,
written from the sets' definitions (Dubchak 1995, Shen 2007, Chou 2001), on the first proteins.

    features_compare.py FASTA ORMIDEX_STATS AA_TXT OUT_DIR [RUNS]

OUT_DIR takes the outputs (a tmpfs such as /dev/shm keeps the disk out of the figures). Prints a
Markdown table: the median of RUNS runs of each command, its ratio to --statistics all, and the
core count.
"""
import os
import statistics
import subprocess
import sys
import time

import numpy as np

SETS = "aac,dpc,ctd,ctriad,paac"
ORDER = "ACDEFGHIKLMNPQRSTVWY"


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def read_proteins(path, limit):
    proteins, seq = [], []
    with open(path) as f:
        for line in f:
            if line.startswith(">"):
                if seq:
                    proteins.append("".join(seq))
                    if len(proteins) == limit:
                        return proteins
                seq = []
            else:
                seq.append(line.strip())
    if seq:
        proteins.append("".join(seq))
    return proteins[:limit]


def science_tables():
    # Dubchak et al. 1995 (as Cai et al. 2003 use them), Shen et al. 2007, Chou 2001.
    ctd = ["RKEDQN GASTPHY CLVIMFW", "GASTPDC NVEQIL MHKFRYW", "LIFWCMVY PATGS HQRKNED", "GASDT CPNVEQIL KMHFRYW",
           "KR ANCQGHILMFPSTWYV DE", "EALMQKRH VIYCWFT GNPSD", "ALFCGIVW RKQEND MSPTHY"]
    groups = np.zeros((7, 20), dtype=np.int64)
    for a, text in enumerate(ctd):
        for g, members in enumerate(text.split()):
            for r in members:
                groups[a, ORDER.index(r)] = g
    triad = np.zeros(20, dtype=np.int64)
    for c, members in enumerate(["AGV", "ILFP", "YMTS", "HNQW", "RK", "DE", "C"]):
        for r in members:
            triad[ORDER.index(r)] = c
    props = np.array([
        [0.62, 0.29, -0.9, -0.74, 1.19, 0.48, -0.4, 1.38, -1.5, 1.06, 0.64, -0.78, 0.12, -0.85, -2.53, -0.18, -0.05,
         1.08, 0.81, 0.26],
        [-0.5, -1, 3, 3, -2.5, 0, -0.5, -1.8, 3, -1.8, -1.3, 0.2, 0, 0.2, 3, 0.3, -0.4, -1.5, -3.4, -2.3],
        [15, 47, 59, 73, 91, 1, 82, 57, 73, 57, 75, 58, 42, 72, 101, 31, 45, 43, 130, 107]])
    z = (props - props.mean(axis=1, keepdims=True)) / props.std(axis=1, keepdims=True)
    theta = ((z[:, None, :] - z[:, :, None]) ** 2).mean(axis=0)  # [a, b]
    return groups, triad, theta


def protr_like(seq, groups, triad, theta, lam=30, w=0.05):
    """The five sets of one protein with numpy, as an R or Python package computes them."""
    x = np.frombuffer(seq.encode(), dtype=np.uint8)
    lookup = np.full(256, -1, dtype=np.int64)
    lookup[np.frombuffer(ORDER.encode(), dtype=np.uint8)] = np.arange(20)
    idx = lookup[x]
    n = len(idx)
    aac = np.bincount(idx, minlength=20) / n
    dpc = np.bincount(idx[:-1] * 20 + idx[1:], minlength=400) / (n - 1)
    comp, trans, dist = [], [], []
    for a in range(7):
        g = groups[a, idx]
        comp.extend(np.bincount(g, minlength=3) / n)
        pairs = g[:-1] * 3 + g[1:]
        t = np.bincount(pairs, minlength=9)
        trans.extend([(t[1] + t[3]) / (n - 1), (t[2] + t[6]) / (n - 1), (t[5] + t[7]) / (n - 1)])
        for k in range(3):
            where = np.nonzero(g == k)[0] + 1
            c = len(where)
            if c == 0:
                dist.extend([0.0] * 5)
                continue
            ranks = [1, max(1, c // 4), max(1, c // 2), max(1, c * 3 // 4), c]
            dist.extend(where[np.array(ranks) - 1] * 100 / n)
    classes = triad[idx]
    f = np.bincount(classes[:-2] * 49 + classes[1:-1] * 7 + classes[2:], minlength=343)
    ctriad = (f - f.min()) / f.max()
    th = np.array([theta[idx[:-k], idx[k:]].mean() for k in range(1, lam + 1)])
    below = 1 + w * th.sum()
    paac = np.concatenate([aac / below, w * th / below])
    return np.concatenate([aac, dpc, comp, trans, dist, ctriad, paac])


def main():
    fasta, stats, data, out = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    cores = len(os.sched_getaffinity(0))
    size = os.path.getsize(fasta)
    os.makedirs(out, exist_ok=True)
    base = [stats, "--data", data]
    commands = {
        "ormidex-stats --statistics all (TSV)": base + ["--statistics", "all", fasta, "-o", f"{out}/all.tsv", "-q"],
        f"features --set {SETS} (TSV)":
            base[:1] + ["features"] + base[1:] + ["--set", SETS, fasta, "-o", f"{out}/f.tsv", "-q"],
        f"features --set {SETS} (.npy float64)":
            base[:1] + ["features"] + base[1:] + ["--set", SETS, fasta, "-o", f"{out}/f.npy", "-q"],
        f"features --set {SETS} (.npy float32)": base[:1] + ["features"] + base[1:] + [
            "--set", SETS, fasta, "-o", f"{out}/f32.npy", "--dtype", "float32", "-q"],
    }
    times = {name: [] for name in commands}
    python_times = []
    try:
        import ormidex
    except ImportError:
        ormidex = None
    for _ in range(runs):
        for name, command in commands.items():
            times[name].append(timed(command))
        if ormidex is not None:
            start = time.perf_counter()
            matrix, ids, columns = ormidex.features(fasta, SETS.split(","), as_numpy=True, data=data)
            python_times.append(time.perf_counter() - start)
            del matrix
    npy_bytes = os.path.getsize(f"{out}/f.npy")
    floor = []
    for _ in range(runs):
        floor.append(timed(["dd", "if=/dev/zero", f"of={out}/floor.bin", "bs=1M",
                            f"count={npy_bytes >> 20}", "status=none"]))
    os.remove(f"{out}/floor.bin")

    groups, triad, theta = science_tables()
    sample = read_proteins(fasta, 2000)
    start = time.perf_counter()
    loop = [protr_like(s, groups, triad, theta) for s in sample]
    per_protein = (time.perf_counter() - start) / len(sample)
    proteins = sum(1 for line in open(fasta, "rb") if line.startswith(b">"))
    # The loop's values against the command line's on the same proteins (an independent check).
    import csv
    with open(f"{out}/f.tsv") as f:
        reader = csv.reader(f, delimiter="\t")
        next(reader)
        rows = [np.array([float(v) for v in row[1:-1]]) for _, row in zip(range(len(sample)), reader)]
    difference = max(float(np.max(np.abs(a - b))) for a, b in zip(loop, rows))

    reference = statistics.median(times["ormidex-stats --statistics all (TSV)"])
    print(f"{fasta}: {size / 1e6:.0f} MB, {proteins} proteins; {cores} cores; median of {runs} runs; "
          f"outputs in {out}\n")
    print("| command | seconds | × --statistics all |")
    print("|---|---:|---:|")
    for name, values in times.items():
        median = statistics.median(values)
        print(f"| {name} | {median:.2f} | {median / reference:.1f} |")
    if python_times:
        median = statistics.median(python_times)
        npy = statistics.median(times[f"features --set {SETS} (.npy float64)"])
        print(f"| ormidex.features(..., as_numpy=True) | {median:.2f} | {median / reference:.1f} "
              f"(× .npy command: {median / npy:.2f}) |")
    print(f"| dd writing the .npy's {npy_bytes / 1e9:.2f} GB (the write floor) | {statistics.median(floor):.2f} | "
          f"{statistics.median(floor) / reference:.1f} |")
    print(f"| protr-like numpy loop, one protein at a time ({per_protein * 1e3:.2f} ms a protein, "
          f"{len(sample)} timed) | {per_protein * proteins:.0f} (projected) | {per_protein * proteins / reference:.0f} |")
    print(f"\nLargest difference between the loop's values and the TSV's on those {len(sample)} proteins: "
          f"{difference:.3g}")


if __name__ == "__main__":
    main()
