#!/usr/bin/env cwl-runner
cwlVersion: v1.2
class: CommandLineTool
label: ormidex-stats
doc: |
  Amino-acid statistics of every protein of FASTA files, one row per protein (Ormidex).
  Exit status 0: every record counted or skipped on request; 1: a record had an invalid code and
  got an error row (its rows are still written).
baseCommand: [ormidex-stats]
hints:
  SoftwareRequirement:
    packages:
      ormidex:
        version: ["1.1.0"]
requirements:
  InlineJavascriptRequirement: {}
successCodes: [0, 1]
inputs:
  proteomes:
    type: File[]
    doc: FASTA files, plain or compressed (gzip, BGZF, xz, zstd, bzip2)
    inputBinding:
      position: 10
  statistics:
    type: string?
    doc: number, structure, volume, polarity, charge, hydropathy, diet, metabolism, properties or all, comma-separated
    inputBinding:
      prefix: --statistics
  residues:
    type:
      - "null"
      - type: enum
        symbols: [standard, extended]
    inputBinding:
      prefix: --residues
  format:
    type:
      type: enum
      symbols: [tsv, csv, jsonl]
    default: tsv
    inputBinding:
      prefix: --format
  on_invalid:
    type:
      - "null"
      - type: enum
        symbols: [report, skip, fail]
    inputBinding:
      prefix: --on-invalid
  threads:
    type: int?
    inputBinding:
      prefix: --threads
  output_name:
    type: string?
    doc: the rows' file name; by default ormidex.FORMAT
arguments:
  - prefix: --output
    valueFrom: '$(inputs.output_name ? inputs.output_name : "ormidex." + inputs.format)'
outputs:
  rows:
    type: File
    outputBinding:
      glob: '$(inputs.output_name ? inputs.output_name : "ormidex." + inputs.format)'
  messages:
    type: stderr
stderr: ormidex-stats.log
