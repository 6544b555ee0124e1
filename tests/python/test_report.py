"""ormidex.report: the files of ormidex-stats report, from the same report library."""
import json
import os
import re
import subprocess
import warnings

import pytest

import ormidex
from conftest import SOURCE

SMALL = os.path.join(SOURCE, "tests", "report", "data", "small_proteome.fa")
SECTIONS = ["summary", "composition", "length", "distributions", "gel", "classes", "identical", "outliers",
            "refused", "method"]


def program_summary(stats_program, tmp_path, *args):
    out = tmp_path / "program.json"
    # Both with the table built in, as they are by default.
    done = subprocess.run([stats_program, "report", SMALL, "-o", str(tmp_path / "program.html"), "--json", str(out),
                           *args], capture_output=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return json.loads(out.read_text())


def without_provenance(summary):
    return {k: v for k, v in summary.items() if k not in ("program", "command_line", "date")}


@pytest.mark.parametrize("options, args", [
    ({}, []),
    ({"pk_set": "IPC_protein", "residues": "standard", "threads": 2},
     ["--pk-set", "IPC_protein", "--residues", "standard", "-j", "2"]),
])
def test_report_equals_the_program(stats_program, tmp_path, options, args):
    html, js, mqc = tmp_path / "r.html", tmp_path / "s.json", tmp_path / "mqc"
    summary = ormidex.report(SMALL, html=html, json=js, multiqc=mqc, **options)
    # Every number of the program's JSON, and the returned dict is the file written.
    assert without_provenance(summary) == without_provenance(program_summary(stats_program, tmp_path, *args))
    assert json.loads(js.read_text()) == summary
    assert summary["command_line"].startswith("ormidex.report([")
    page = html.read_text(encoding="utf-8")
    assert re.findall(r'<section id="([a-z]+)"', page) == SECTIONS
    assert page.count("<svg") >= 18 and "Content-Security-Policy" in page
    assert sorted(p.name for p in mqc.iterdir()) == ["ormidex_general_mqc.json", "ormidex_length_mqc.json",
                                                     "ormidex_pi_mqc.json"]


def test_report_series_and_outputs(tmp_path):
    second = tmp_path / "second.fa"
    second.write_text(">a1\nMAKKLLVVAA\n>a2\nMAKKLLVVAA\n")
    # No file asked for: only the summary; several inputs: one series each.
    summary = ormidex.report([SMALL, os.fspath(second)])
    assert [s["name"] for s in summary["inputs"]] == [SMALL, os.fspath(second)]
    assert summary["all"]["records"]["counted"] == summary["inputs"][0]["summary"]["records"]["counted"] + 2
    assert summary["inputs"][1]["summary"]["identical_sequences"]["groups"] == 1
    assert list(tmp_path.iterdir()) == [second]


def test_report_errors(tmp_path):
    with pytest.raises(ValueError, match="missing.fa"):
        ormidex.report(tmp_path / "missing.fa", html=tmp_path / "r.html")
    assert not (tmp_path / "r.html").exists()
    with pytest.raises(ValueError, match="the output file is also an input"):
        ormidex.report(SMALL, html=SMALL)
    with pytest.raises(ValueError, match="unknown pK set"):
        ormidex.report(SMALL, pk_set="nosuch")
    with pytest.raises(ValueError, match="unknown residue set"):
        ormidex.report(SMALL, residues="all")
    with pytest.raises(ValueError, match="at least one"):
        ormidex.report([])
    empty = tmp_path / "empty.fa"
    empty.write_text("")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert ormidex.report(empty)["all"]["records"]["read"] == 0
    assert any("no FASTA records" in str(w.message) for w in caught)


def test_multiqc_sample_names(tmp_path):
    # Inputs of one base name stay two samples, with as many folders as tell them apart;
    # sample_names names them, as --sample-name does.
    for folder in ("a", "b"):
        (tmp_path / folder).mkdir()
        (tmp_path / folder / "s1.fa").write_text(">x\nMKV\n")
    paths = [tmp_path / "a" / "s1.fa", tmp_path / "b" / "s1.fa"]
    for names, want in ((None, ["a | s1", "b | s1"]), (["first", "second"], ["first", "second"])):
        mqc = tmp_path / ("mqc-" + str(bool(names)))
        ormidex.report(paths, multiqc=mqc, sample_names=names)
        general = json.loads((mqc / "ormidex_general_mqc.json").read_text())
        assert list(general["data"]) == want
    with pytest.raises(ValueError, match="--sample-name"):
        ormidex.report(paths, multiqc=tmp_path / "m", sample_names=["only one"])
