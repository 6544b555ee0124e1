"""Snakemake wrapper: ormidex-stats report, a proteome at a glance.

input:  one or more FASTA files
output: html: the report page; json (optional): the summary; multiqc (optional, directory()):
        MultiQC custom content
params: extra: further options of ormidex-stats report
threads: ormidex-stats report -j
"""

__author__ = "Ormidex maintainers"
__license__ = "GPL-3.0-or-later"

from shlex import quote

from snakemake.shell import shell

log = snakemake.log_fmt_shell(stdout=False, stderr=True)  # noqa: F821
extra = snakemake.params.get("extra", "")  # noqa: F821
outputs = snakemake.output  # noqa: F821
optional = ""
if outputs.get("json"):
    optional += " --json " + quote(outputs.json)
if outputs.get("multiqc"):
    optional += " --multiqc " + quote(outputs.multiqc)

shell(
    "ormidex-stats report {extra} -j {snakemake.threads} -o {snakemake.output.html:q}"
    "{optional} {snakemake.input:q} {log}"
)
