#!/usr/bin/python3
"""The 20 residue counts and the molecular weight of every protein of a FASTA file with
Biopython's ProteinAnalysis, one tab-separated row each: the loop a script would write.
With --all, also the values of ormidex-stats --statistics all that Biopython computes (pI,
charge at pH 7, extinction coefficients, GRAVY, instability index, aromaticity, monoisotopic
mass, helix, turn and sheet fractions) and those a script works out from them (the seven class
statistics, absorbance of 0.1 %, aliphatic index, unstable, charged residues), into a pandas
DataFrame as a notebook would. The formula, atoms and N-end-rule half-lives are left out:
Biopython has no function for them.

    biopython_stats.py [--all] FILE
"""
import sys

from Bio import SeqIO
from Bio.SeqUtils.ProtParam import ProteinAnalysis

LETTERS = "ACDEFGHIKLMNPQRSTVWY"

# The classes of ormidex-stats --statistics all, each as its residues' letters (the program's
# data file aa.txt).
CLASSES = {
    "structure_aliphatic": "AGILV", "structure_sulfur_containing": "CM", "structure_aromatic": "FWY",
    "structure_neutral": "NQST", "structure_acidic": "DE", "structure_basic": "HKR", "structure_cyclic": "P",
    "volume_very_small": "AGS", "volume_small": "CDNPT", "volume_medium": "EHQV", "volume_large": "IKLMR",
    "volume_very_large": "FWY", "polarity_polar": "DEHKNQRSTY", "polarity_nonpolar": "ACFGILMPVW",
    "charge_positively_charged": "HKR", "charge_negatively_charged": "DE", "charge_uncharged": "ACFGILMNPQSTVWY",
    "charge_polarity_positively_charged": "HKR", "charge_polarity_negatively_charged": "DE",
    "charge_polarity_uncharged_polar": "NQSTY", "charge_polarity_nonpolar": "ACFGILMPVW",
    "hydropathy_hydrophobic": "ACFILMVW", "hydropathy_hydrophilic": "DEKNQR", "hydropathy_neutral": "GHPSTY",
    "diet_essential": "FHIKLMTVW", "diet_semi_essential": "CGPQRY", "diet_non_essential": "ADENS",
    "metabolism_glucogenic": "ACDEGHMNPQRSV", "metabolism_ketogenic": "KL", "metabolism_glucogenic_ketogenic": "FITWY",
}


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
        counts = row  # the counts, by letter
        for name, letters in CLASSES.items():
            row[name] = sum(counts[a] for a in letters)
        percent = analysis.get_amino_acids_percent()  # fractions, despite the name
        helix, turn, sheet = analysis.secondary_structure_fraction()
        instability = analysis.instability_index()
        row.update({
            "monoisotopic_mass": molecular_weight(sequence, "protein", monoisotopic=True),
            "pi": analysis.isoelectric_point(),
            "charge_ph7": analysis.charge_at_pH(7.0),
            "extinction_cystines": cystines,
            "extinction_reduced": reduced,
            "abs01_cystines": cystines / row["mol_weight"],
            "abs01_reduced": reduced / row["mol_weight"],
            "gravy": analysis.gravy(),
            "aliphatic_index": 100 * (percent["A"] + 2.9 * percent["V"] + 3.9 * (percent["I"] + percent["L"])),
            "instability_index": instability,
            "unstable": instability > 40,
            "aromaticity": analysis.aromaticity(),
            "negative_count": counts["D"] + counts["E"],
            "positive_count": counts["R"] + counts["K"],
            "helix_fraction": helix,
            "turn_fraction": turn,
            "sheet_fraction": sheet,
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
