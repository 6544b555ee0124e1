#!/usr/bin/python3
"""The 20 residue counts and the molecular weight of every protein of a FASTA file with
Biopython's ProteinAnalysis, one tab-separated row each: the loop a script would write.

    biopython_stats.py FILE
"""
import sys

from Bio import SeqIO
from Bio.SeqUtils.ProtParam import ProteinAnalysis

LETTERS = "ACDEFGHIKLMNPQRSTVWY"


def main():
    out = sys.stdout
    for record in SeqIO.parse(sys.argv[1], "fasta"):
        analysis = ProteinAnalysis(str(record.seq))
        counts = analysis.count_amino_acids()
        weight = analysis.molecular_weight()
        out.write(f"{record.id}\t{len(record.seq)}\t{weight:.2f}\t" + "\t".join(str(counts[a]) for a in LETTERS) + "\n")


if __name__ == "__main__":
    main()
