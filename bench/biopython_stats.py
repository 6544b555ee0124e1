#!/usr/bin/python3
"""The 20 residue counts and the molecular weight of every protein of a FASTA file with
Biopython's ProteinAnalysis, one tab-separated row each: the loop a script would write.
With --all, also every value of ormidex-stats --statistics all that Biopython computes (pI,
charge at pH 7, extinction coefficients, GRAVY, instability index, aromaticity, monoisotopic
mass), into a pandas DataFrame as a notebook would.

    biopython_stats.py [--all] FILE
"""
import sys

from Bio import SeqIO
from Bio.SeqUtils.ProtParam import ProteinAnalysis

LETTERS = "ACDEFGHIKLMNPQRSTVWY"


def all_values(path):
    """One dict per protein, as a pandas DataFrame."""
    import pandas as pd
    from Bio.SeqUtils import molecular_weight

    rows = []
    for record in SeqIO.parse(path, "fasta"):
        sequence = str(record.seq)
        analysis = ProteinAnalysis(sequence)
        row = {"id": record.id, "length": len(sequence), "mol_weight": analysis.molecular_weight()}
        row.update(analysis.count_amino_acids())
        reduced, cystines = analysis.molar_extinction_coefficient()
        row.update({
            "monoisotopic_mass": molecular_weight(sequence, "protein", monoisotopic=True),
            "pi": analysis.isoelectric_point(),
            "charge_ph7": analysis.charge_at_pH(7.0),
            "extinction_cystines": cystines,
            "extinction_reduced": reduced,
            "gravy": analysis.gravy(),
            "instability_index": analysis.instability_index(),
            "aromaticity": analysis.aromaticity(),
        })
        rows.append(row)
    return pd.DataFrame(rows)


def main():
    if sys.argv[1] == "--all":
        print(all_values(sys.argv[2]).describe())
        return
    out = sys.stdout
    for record in SeqIO.parse(sys.argv[1], "fasta"):
        analysis = ProteinAnalysis(str(record.seq))
        counts = analysis.count_amino_acids()
        weight = analysis.molecular_weight()
        out.write(f"{record.id}\t{len(record.seq)}\t{weight:.2f}\t" + "\t".join(str(counts[a]) for a in LETTERS) + "\n")


if __name__ == "__main__":
    main()
