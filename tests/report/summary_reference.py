#!/usr/bin/python3
"""The proteome summary of a FASTA file computed independently with Biopython (Debian's
python3-biopython), for the literals of the summary's tests. Standard residue rules: a record is
counted when every residue is one of the 20 upper-case letters, refused otherwise.

    /usr/bin/python3 summary_reference.py FILE.fa
"""
import math
import sys
from collections import Counter

from Bio.SeqUtils.ProtParam import ProteinAnalysis

STANDARD = set("ACDEFGHIKLMNPQRSTVWY")


def records(path):
    header, body = None, []
    for line in open(path):
        line = line.rstrip("\r\n")
        if line.startswith(">"):
            if header is not None:
                yield header, "".join(body)
            header, body = line[1:], []
        else:
            body.append(line.replace(" ", ""))
    if header is not None:
        yield header, "".join(body)


def main():
    counted, refused = [], 0
    stops = lower = 0
    for header, seq in records(sys.argv[1]):
        stops += "*" in seq
        lower += any(c.islower() for c in seq)
        if set(seq) <= STANDARD and seq:
            counted.append((header.split(" ")[0], seq))
        else:
            refused += 1
    n = len(counted)
    lengths = sorted(len(s) for _, s in counted)
    residues = sum(lengths)
    print("counted", n, "refused", refused, "residues", residues)
    comp = Counter("".join(s for _, s in counted))
    print("composition", "".join(f" {a}={comp[a]}" for a in "ACDEFGHIKLMNPQRSTVWY"))

    def rank(q):
        return lengths[max(1, math.ceil(q * n)) - 1]
    held, n50 = 0, 0
    for length in reversed(lengths):
        held += length
        if 2 * held >= residues:
            n50 = length
            break
    print("length min", lengths[0], "max", lengths[-1], "mean", residues / n, "median", rank(0.5),
          "q05", rank(0.05), "q95", rank(0.95), "n50", n50)
    props = []
    for name, seq in counted:
        pa = ProteinAnalysis(seq)
        c = Counter(seq)
        aliphatic = 100 * (c["A"] + 2.9 * c["V"] + 3.9 * (c["I"] + c["L"])) / len(seq)
        props.append(dict(name=name, mw=pa.molecular_weight() / 1000, pi=pa.isoelectric_point(),
                          charge=pa.charge_at_pH(7.0), gravy=pa.gravy(),
                          instability=pa.instability_index(), aliphatic=aliphatic,
                          aromaticity=pa.aromaticity()))
    for key in ("mw", "pi", "charge", "gravy", "instability", "aliphatic", "aromaticity"):
        print("mean", key, sum(p[key] for p in props) / n)
    for key in ("pi", "gravy", "instability"):
        print("highest", key, max(props, key=lambda p: p[key])["name"])
    print("lowest pi", min(props, key=lambda p: p["pi"])["name"])
    groups = Counter(s for _, s in counted)
    dup = [k for k, v in groups.items() if v > 1]
    print("identical groups", len(dup), "records", sum(groups[k] for k in dup))
    print("not M", sum(1 for _, s in counted if s[0] != "M"), "stop", stops, "lowercase", lower)


main()
