#!/usr/bin/python3
"""Turns hyperfine's JSON from bench/compare.sh into the README's table and a bar chart.

    compare_report.py COMPARE.JSON FASTA CHART.PNG
"""
import json
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main():
    source, fasta, chart = sys.argv[1:4]
    with open(source) as f:
        results = {r["command"]: r for r in json.load(f)["results"]}
    # MB/s of the text: a compressed copy holds the same text, so every tool is measured on it.
    megabytes = os.path.getsize(fasta) / 1e6
    ours = results["ormidex-stats"]["median"]
    cores_file = os.path.join(os.path.dirname(source), "cores")
    cores = open(cores_file).read().strip() if os.path.exists(cores_file) else str(os.cpu_count())
    print(f"cores: {cores} (nproc); every figure below is from this run on this machine")
    print()

    def cpu(name):
        return results[name]["user"] + results[name]["system"]

    print("| tool | median wall time (s) | MB/s | × ormidex-stats | CPU time (s) | × ormidex-stats |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, r in results.items():
        size = megabytes
        print(f"| {name} | {r['median']:.3f} ± {r['stddev']:.3f} | {size / r['median']:.0f} | "
              f"{r['median'] / ours:.2f} | {cpu(name):.3f} | {cpu(name) / cpu('ormidex-stats'):.2f} |")
    print()
    # Each goal on the measure the README states it in; both measures printed, with the cores.
    on = f"[{cores} cores]"
    threaded = next((n for n in results if n.startswith("byte histogram, ") and n.endswith(" threads")), None)

    def summed(names):
        return {"median": sum(results[n]["median"] for n in names),
                "user": sum(results[n]["user"] for n in names),
                "system": sum(results[n]["system"] for n in names)}

    if threaded and "write floor" in results:
        results_floor = summed([threaded, "write floor"])
    for label, a, b, limit, at_least, measure in [
        ("seqkit / ormidex-stats", "seqkit fx2tab", "ormidex-stats", 10, True, "CPU"),
        ("ormidex-stats / byte histogram", "ormidex-stats", "byte histogram", 2, False, "CPU"),
        (f"ormidex-stats / {threaded}", "ormidex-stats", threaded, 1.3, False, "wall"),
        (f"ormidex-stats -o FILE / ({threaded} + write floor)", "ormidex-stats -o FILE", "floor", 1.2, False,
         "wall"),
    ]:
        if a not in results or (b not in results and b != "floor"):
            continue
        other = results_floor if b == "floor" else results[b]
        wall = results[a]["median"] / other["median"]
        time = cpu(a) / (other["user"] + other["system"])
        judged = time if measure == "CPU" else wall
        met = (judged >= limit) if at_least else (judged <= limit)
        print(f"{label}: wall {wall:.2f}, CPU {time:.2f} (target {'at least' if at_least else 'at most'} "
              f"{limit} on {measure} time) {on}: {'met' if met else 'NOT met'}")
    if "ormidex-stats -o FILE" in results and "write floor" in results:
        extra = results["ormidex-stats -o FILE"]["median"] - ours
        print(f"ormidex-stats -o FILE: {results['ormidex-stats -o FILE']['median']:.3f} s, "
              f"{extra:+.3f} s over the rows to /dev/null; write floor alone {results['write floor']['median']:.3f} s "
              f"{on}")
    gzip = results["ormidex-stats, gzip"]["median"] / results["zcat"]["median"]
    print(f"ormidex-stats on the gzip file / zcat = {gzip:.2f} {on}")
    if "ormidex-stats report" in results:
        wall = results["ormidex-stats report"]["median"] / ours
        time = cpu("ormidex-stats report") / cpu("ormidex-stats")
        print(f"report / ormidex-stats: wall {wall:.2f}, CPU {time:.2f} (target at most 3 on wall time) {on}: "
              f"{'met' if wall <= 3 else 'NOT met'}")
    folder = os.path.dirname(source)
    for name in ("report", "rows"):
        peak = os.path.join(folder, f"peak-{name}.kb")
        if os.path.exists(peak):
            megabytes_peak = int(open(peak).read().strip() or 0) / 1024
            print(f"peak memory, {name}: {megabytes_peak:.0f} MB" +
                  (f" (target under 100 MB): {'met' if megabytes_peak < 100 else 'NOT met'}"
                   if name == "report" else ""))
    for label, a, b, limit, below in [
        ("ormidex-stats, gzip / igzip -dc", "ormidex-stats, gzip", "igzip -dc", 1.2, False),
        ("ormidex-stats, gzip / pigz -dc", "ormidex-stats, gzip", "pigz -dc", 1.0, True),
        ("ormidex-stats, bgzip / igzip -dc on the bgzip file", "ormidex-stats, bgzip", "igzip -dc, bgzip", 0.7, False),
        ("ormidex-stats, bgzip / igzip -dc on the gzip file", "ormidex-stats, bgzip", "igzip -dc", 0.7, False),
    ]:
        wall = results[a]["median"] / results[b]["median"]
        met = wall < limit if below else wall <= limit
        time = cpu(a) / cpu(b)
        print(f"{label}: wall {wall:.2f}, CPU {time:.2f} (target {'below' if below else 'at most'} {limit} on wall "
              f"time) {on}: {'met' if met else 'NOT met'}")
    for floor_name, rows_name, peer in [("inflate alone, gzip", "ormidex-stats, gzip", "igzip -dc"),
                                        ("inflate alone, bgzip", "ormidex-stats, bgzip", "igzip -dc, bgzip")]:
        if floor_name in results:
            floor = results[floor_name]["median"]
            print(f"{floor_name} / {peer}: wall {floor / results[peer]['median']:.2f} "
                  f"(the floor: no count at all); {rows_name} adds {results[rows_name]['median'] - floor:.3f} s "
                  f"to it {on}")

    names = list(results)
    medians = [results[n]["median"] for n in names]
    colours = ["#2a7ab9" if n.startswith("ormidex-stats") else "#9a9a9a" for n in names]
    fig, ax = plt.subplots(figsize=(8, 1 + 0.2 * len(names)), dpi=120)
    bars = ax.barh(names[::-1], medians[::-1], color=colours[::-1])
    ax.set_xscale("log")
    ax.set_xlabel("median wall time, seconds (log scale)")
    shape = ", 250,000 proteins × 400 residues" if os.path.basename(fasta) == "proteome.fa" else ""
    ax.set_title(f"{megabytes:.0f} MB FASTA{shape}, {cores} cores")
    for bar, value in zip(bars, medians[::-1]):
        ax.text(value * 1.08, bar.get_y() + bar.get_height() / 2, f"{value:.2f} s", va="center", fontsize=8)
    ax.set_xlim(min(medians) / 1.5, max(medians) * 4)
    fig.tight_layout()
    fig.savefig(chart)


if __name__ == "__main__":
    main()
