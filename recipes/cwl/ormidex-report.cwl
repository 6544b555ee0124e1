#!/usr/bin/env cwl-runner
cwlVersion: v1.2
class: CommandLineTool
label: ormidex-stats report
doc: |
  A proteome at a glance (Ormidex): one self-contained HTML report, its summary as JSON and
  MultiQC custom content.
baseCommand: [ormidex-stats, report]
hints:
  SoftwareRequirement:
    packages:
      ormidex:
        version: ["1.1.0"]
inputs:
  proteomes:
    type: File[]
    inputBinding:
      position: 10
  background:
    type: File?
    doc: a FASTA file whose composition the report compares with
    inputBinding:
      prefix: --background
  residues:
    type:
      - "null"
      - type: enum
        symbols: [standard, extended]
    inputBinding:
      prefix: --residues
  threads:
    type: int?
    inputBinding:
      prefix: --threads
arguments: [--output, report.html, --json, summary.json, --multiqc, multiqc]
outputs:
  html:
    type: File
    outputBinding:
      glob: report.html
  json:
    type: File
    outputBinding:
      glob: summary.json
  multiqc:
    type: Directory
    outputBinding:
      glob: multiqc
  messages:
    type: stderr
stderr: ormidex-report.log
