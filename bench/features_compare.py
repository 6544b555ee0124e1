#!/usr/bin/env python3
"""Times ormidex-stats features against ormidex-stats --statistics all on one file, in one hyperfine
run so that they share the machine's state, and against a protr-like loop: numpy, one protein at a
time, written from the sets' definitions (Dubchak 1995, Shen 2007, Chou 2001), on the first proteins.

    features_compare.py FASTA ORMIDEX_STATS AA_TXT OUT_DIR [RUNS]

Two sinks, each command of a group writing to the same one: /dev/null (what the program does,
without the cost of keeping its bytes), and files in OUT_DIR (a tmpfs such as /dev/shm keeps the
disk out of the figures; each output is removed before a run). Prints Markdown tables: the median
of RUNS runs, the ratio to --statistics all on the same sink, and the core count; then the Python
call (in this process, the matrix kept in memory) against the .npy command.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

SETS = "aac,dpc,ctd,ctriad,paac"
ORDER = "ACDEFGHIKLMNPQRSTVWY"


def hyperfine(commands, runs, prepare=None):
    """Medians (s) of each named command, from one hyperfine run."""
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        args = ["hyperfine", "-N", "--style", "none", "--warmup", "1", "--runs", str(runs),
                "--export-json", report.name]
        for name, command in commands.items():
            if prepare:
                args += ["--prepare", prepare]
            args += ["-n", name, " ".join(command)]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        results = json.load(open(report.name))["results"]
    return {r["command"]: (r["median"], r["user"], r["system"]) for r in results}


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


def table(title, times, reference):
    base = times[reference][0]
    print(f"\n{title}\n")
    print("| command | median (s) | user (s) | × --statistics all |")
    print("|---|---:|---:|---:|")
    for name, (median, user, _) in times.items():
        print(f"| {name} | {median:.3f} | {user:.2f} | {median / base:.2f} |")


def main():
    fasta, stats, data, out = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    if shutil.which("hyperfine") is None:
        sys.exit("features_compare.py needs hyperfine (scripts/setup.sh test)")
    cores = len(os.sched_getaffinity(0))
    size = os.path.getsize(fasta)
    proteins = sum(1 for line in open(fasta, "rb") if line.startswith(b">"))
    os.makedirs(out, exist_ok=True)
    rows = [stats, "--data", data, fasta, "-q"]
    features = [stats, "features", "--data", data, fasta, "-q"]
    reference = "ormidex-stats --statistics all"
    print(f"{fasta}: {size / 1e6:.0f} MB, {proteins} proteins; {cores} cores (nproc); {runs} runs each; "
          f"load average {os.getloadavg()[0]:.1f} at the start")

    null = hyperfine({
        reference: rows + ["--statistics", "all", "-o", "/dev/null"],
        f"features --set {SETS} (TSV)": features + ["--set", SETS, "-o", "/dev/null"],
        f"features --set {SETS} (CSV)": features + ["--set", SETS, "--format", "csv", "-o", "/dev/null"],
        "features --set descriptors (TSV)": features + ["--set", "descriptors", "-o", "/dev/null"],
    }, runs)
    table("Output to /dev/null:", null, reference)

    npy_bytes = proteins * 960 * 8
    files = {
        reference: rows + ["--statistics", "all", "-o", f"{out}/all.tsv"],
        f"features --set {SETS} (TSV)": features + ["--set", SETS, "-o", f"{out}/f.tsv"],
        f"features --set {SETS} (.npy float64)": features + ["--set", SETS, "-o", f"{out}/f.npy"],
        f"features --set {SETS} (.npy float32)":
            features + ["--set", SETS, "-o", f"{out}/f.npy", "--dtype", "float32"],
    }
    if npy_bytes:
        files["dd writing the .npy's bytes (the write floor)"] = [
            "dd", "if=/dev/zero", f"of={out}/floor.bin", "bs=1M", f"count={npy_bytes >> 20}", "status=none"]
    on_files = hyperfine(files, runs, prepare=f"rm -f {out}/all.tsv {out}/f.tsv {out}/f.npy {out}/floor.bin")
    table(f"Output to files in {out}:", on_files, reference)

    try:
        import ormidex
    except ImportError:
        ormidex = None
    if ormidex is not None:
        # The call against the .npy command, alternated, both keeping the whole matrix.
        npy = [stats, "features", "--data", data, fasta, "-q", "--set", SETS, "-o", f"{out}/f.npy"]
        call, command = [], []
        for _ in range(runs):
            start = time.perf_counter()
            matrix, ids, columns = ormidex.features(fasta, SETS.split(","), as_numpy=True, data=data)
            call.append(time.perf_counter() - start)
            del matrix, ids
            start = time.perf_counter()
            subprocess.run(npy, check=True)
            command.append(time.perf_counter() - start)
            os.remove(f"{out}/f.npy")
        print(f"\normidex.features(..., as_numpy=True): {statistics.median(call):.3f} s, the .npy command "
              f"{statistics.median(command):.3f} s: {statistics.median(call) / statistics.median(command):.2f} ×")

    groups, triad, theta = science_tables()
    sample = read_proteins(fasta, 2000)
    start = time.perf_counter()
    loop = [protr_like(s, groups, triad, theta) for s in sample]
    per_protein = (time.perf_counter() - start) / len(sample)
    # The loop's values against the command line's on the same proteins (an independent check).
    text = b"".join(f">p{i}\n{s}\n".encode() for i, s in enumerate(sample))
    one = [stats, "features", "--data", data, "-", "-q", "--set", SETS, "-j1"]
    done = subprocess.run(one, check=True, capture_output=True, input=text)
    start = time.perf_counter()
    subprocess.run(one + ["-o", "/dev/null"], check=True, input=text)
    one_thread = (time.perf_counter() - start) / len(sample)
    rows_back = [np.array([float(v) for v in line.split(b"\t")[1:-1]]) for line in done.stdout.splitlines()[1:]]
    difference = max(float(np.max(np.abs(a - b))) for a, b in zip(loop, rows_back))
    print(f"\nprotr-like numpy loop, one protein at a time: {per_protein * 1e3:.3f} ms a protein "
          f"({len(sample)} timed), {per_protein * proteins:.0f} s projected for the file; ormidex-stats "
          f"features on one thread {one_thread * 1e3:.3f} ms a protein (its start included): "
          f"{per_protein / one_thread:.0f} × faster on one core, "
          f"{per_protein * proteins / null[f'features --set {SETS} (TSV)'][0]:.0f} × on {cores} cores")
    print(f"Largest difference between the loop's values and the TSV's on those proteins: {difference:.3g}")


if __name__ == "__main__":
    main()
