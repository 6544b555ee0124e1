"""Snakemake wrapper: ormidex-stats, one row of amino-acid statistics per protein.

input:  one or more FASTA files (plain, gzip, BGZF, xz, zstd or bzip2)
output: the rows (TSV, CSV or JSON Lines by its ending: .tsv, .csv, .jsonl; .gz adds gzip)
params: extra: further options of ormidex-stats (e.g. "--statistics all")
threads: ormidex-stats -j
"""

__author__ = "Ormidex maintainers"
__license__ = "GPL-3.0-or-later"

from snakemake.shell import shell

log = snakemake.log_fmt_shell(stdout=False, stderr=True)  # noqa: F821
extra = snakemake.params.get("extra", "")  # noqa: F821
output = snakemake.output[0]  # noqa: F821
formats = {".csv": "csv", ".jsonl": "jsonl"}
name = output[:-3] if output.endswith(".gz") else output
fmt = next((f for ending, f in formats.items() if name.endswith(ending)), "tsv")

# Every path is quoted (:q): a file name cannot change the command.
shell(
    "ormidex-stats {extra} --format {fmt} -j {snakemake.threads} "
    "-o {snakemake.output[0]:q} {snakemake.input:q} {log}"
)
