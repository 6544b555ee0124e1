/*
 * Holds the closing help texts of the rows, the report and the features command as raw string
 * literals, so line breaks, indents and backslashes such as the \t of the sort example stay as
 * typed. The options, sizes and exit statuses they name are plain text that nothing checks against
 * the option table or the commands, so a change there has to be carried over here by hand.
 */
#pragma once

// The examples and exit statuses that close the help of ormidex-stats and of its commands.

inline constexpr const char* RowsExamples = R"(Examples:
  ormidex-stats proteome.fa.gz > counts.tsv
      the 20 residue counts and the molecular weight of every protein
  ormidex-stats --statistics all --percent --format csv -o stats.csv.gz proteome.fa
      every statistic, classes as percentages of the residues, in a gzip-compressed CSV file
  zcat part*.fa.gz | ormidex-stats --statistics structure,charge -
      two statistics of standard input
  ormidex-stats --three-letter --format jsonl peptides.fa
      3-letter codes (AlaGlyTyr), one JSON object per protein
  ormidex-stats --columns id,length,pi --no-header --quiet proteome.fa | sort -t$'\t' -k3,3n
      three columns, no header, nothing on standard error but errors
  ormidex-stats -q report proteome.fa.gz -o report.html
      the proteome at a glance (see 'ormidex-stats help report')
  ormidex-stats -s properties --pk-set IPC_protein --ph 7.4 --ph 5.5 proteome.fa
      pI and net charges with another pK set, with the charge at pH 7.4 and 5.5
  ormidex-stats features proteome.fa --set aac,dpc,ctd,paac -o features.npy
      descriptors for machine learning (see 'ormidex-stats features --help')
  ormidex-stats profile --scale hw --window 7 --edge 0.5 protein.fa
      a hydrophilicity profile (Hopp & Woods), one row per window
  ormidex-stats profile --kind hmoment --angle 160 peptides.fa
      the hydrophobic moment of each window of 11 residues for a beta strand

-j, -o, -q, --data, --residues, --three-letter, --lowercase and --format go before or after
the command's name alike. A file named like a command is read as ./report.

Exit status: 0 when every record was counted or the refused ones were skipped
(--on-invalid skip), 1 when a refused record got an error row (--on-invalid report) or
stopped the run (--on-invalid fail), 2 on a usage error or an input or output that could not
be read or written.)";

// A refused record leaves the status at 0 here, while the rows and the features can end with 1 for
// it, so a script cannot learn of refused records from the report's status. As in the other texts,
// a closing parenthesis directly followed by a double quote would end the literal.
inline constexpr const char* ReportExamples = R"(Examples:
  ormidex-stats report proteome.fa.gz -o report.html
  ormidex-stats report a.fa b.fa -o report.html --json summary.json --multiqc mqc/
      two inputs, one series each and all together; then: multiqc mqc/
  ormidex-stats report proteome.fa --background uniprot_sprot.fa -o report.html
      composition against a reference, as log2 ratios
  ormidex-stats report --residues standard --pk-set IPC_protein proteome.fa -o report.html
      only the 20 amino acids (U, X or a final * refused); another pK set for pI and charge

Exit status: 0 when the report was written (refused records are part of it), 2 on a usage
error or an input or output that could not be read or written.)";

// The sizes follow from the 20 standard residues: dpc is 20 x 20 = 400 and tpc 20 x 20 x 20 =
// 8000. With the defaults that the option table gives (gap 5, lag 30, lambda 30), cksaap has 6 x
// 400 = 2400 columns, socn 60, qso 100, paac 50 and apaac 80. The three autocorrelation sets have
// 8 default properties x 30 lags = 240 columns each. A changed default alters these numbers but
// not the formulas in the text.
inline constexpr const char* FeaturesExamples = R"(Sets (--set, comma-separated, columns in the order given):
  aac (20), dpc (400), cksaap (400 per gap 0..K), tpc (8000), ctd (147), ctriad (343),
  moreau_broto, moran, geary (properties x lags), socn (2 x lag), qso (2 x (20 + lag)),
  paac (20 + lambda), apaac (20 + 2 lambda), descriptors (the residue descriptor families),
  properties (the numeric columns of --statistics properties)

Extended codes (U O B Z J X) keep their place but are left out: compositions count the
standard residues, pairs and lag terms only standard ones. Where a protein is too short for a
set, its values are empty and the warning column says why.

Examples:
  ormidex-stats features proteome.fa --set aac,dpc,ctd -o features.tsv
  ormidex-stats features proteome.fa.gz --set aac,ctd,ctriad,paac -o features.npy
      a float64 matrix, with features.columns.txt and features.ids.txt beside it
  ormidex-stats features proteome.fa --set tpc --sparse -o tpc.npz
      SciPy CSR: scipy.sparse.load_npz("tpc.npz")
  ormidex-stats features proteome.fa --set moran --properties KYTJ820101,HOPT810101 --lag 10

Exit status: 0 when every record was counted or the refused ones were skipped
(--on-invalid skip), 1 when a refused record got a row of empty values and its message, or
stopped the run (--on-invalid fail), 2 on a usage error or an input or output that could not
be read or written.)";
