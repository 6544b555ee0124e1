#!/usr/bin/env python3
"""Writes a synthetic multi-FASTA: N proteins of L residues drawn with the amino-acid frequencies
of reviewed protein databases, from a fixed seed, 60 residues a line, UniProt-like headers.

    make_fasta.py OUT.fa [N [L]]
"""
import sys

import numpy as np

LETTERS = "ARNDCQEGHILKMFPSTWYV"
WEIGHTS = [825, 553, 406, 545, 137, 393, 675, 707, 227, 596, 966, 584, 242, 386, 470, 656, 534, 108, 292, 687]


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 250_000
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    rng = np.random.default_rng(20240601)
    p = np.array(WEIGHTS, dtype=float)
    p /= p.sum()
    alphabet = np.frombuffer(LETTERS.encode(), dtype=np.uint8)
    with open(out, "wb") as f:
        for start in range(0, count, 10_000):
            block = min(10_000, count - start)
            residues = alphabet[rng.choice(len(LETTERS), size=(block, length), p=p)]
            parts = []
            for k in range(block):
                n = start + k + 1
                parts.append(f">sp|S{n:07d}|SYN{n}_SYNTH Synthetic protein {n} OS=Synthetica OX=1 GN=syn{n} PE=1 SV=1\n".encode())
                row = residues[k].tobytes()
                parts.append(b"\n".join(row[i:i + 60] for i in range(0, length, 60)) + b"\n")
            f.write(b"".join(parts))


if __name__ == "__main__":
    main()
