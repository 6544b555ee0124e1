"""The ways in: sequences in memory, lists and globs of files, the command line's options, and the
exceptions' fields; each against read_fasta of a file or against ormidex-stats."""
import io
import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pandas as pd
import pytest

import ormidex
from conftest import SOURCE, fixture_path
from test_ormidex import MIXED, UBIQUITIN, assert_same_rows, big_fasta, cli_rows

SeqIO = pytest.importorskip("Bio.SeqIO")
from Bio.Seq import Seq  # noqa: E402
from Bio.SeqRecord import SeqRecord  # noqa: E402

# Sequences with a refused code, an empty one, line breaks inside, lowercase.
SEQUENCES = {"good1 first protein": "MKVLLA", "bad1": "MKVB", "empty": "", "multi line": "MKV\nLLA\r\nWW",
             "bad2 star": "AAA\nGG*", "lower": "mkv"}


def as_fasta(headers, bodies):
    return "".join(f">{h}\n{b}" + ("" if b.endswith(("\n", "\r")) else "\n")
                   for h, b in zip(headers, bodies)).encode()


@pytest.mark.parametrize("options", [{}, {"statistics": "all"}, {"on_invalid": "skip"},
                                     {"columns": ["id", "line", "column", "pi"]},
                                     {"statistics": "all", "residues": "extended", "lowercase": True},
                                     {"statistics": "all", "percent": True, "dtype_backend": "numpy_nullable"}])
def test_from_sequences_equals_read_fasta(options):
    headers, bodies = list(SEQUENCES), list(SEQUENCES.values())
    expected = ormidex.read_fasta(io.BytesIO(as_fasta(headers, bodies)), **options)
    pd.testing.assert_frame_equal(ormidex.from_sequences(SEQUENCES, **options), expected)
    pd.testing.assert_frame_equal(ormidex.from_sequences(bodies, ids=headers, **options), expected)
    # Bytes and Bio.Seq, one or many threads.
    mixed = [b.encode() if i % 2 else Seq(b) for i, b in enumerate(bodies)]
    pd.testing.assert_frame_equal(ormidex.from_sequences(mixed, ids=headers, threads=1, **options), expected)


def test_from_sequences_of_seq_records_and_a_series():
    path = fixture_path("real_proteins.fa")
    records = list(SeqIO.parse(path, "fasta"))
    expected = ormidex.read_fasta(path, statistics="all")
    got = ormidex.from_sequences(records, statistics="all")
    pd.testing.assert_frame_equal(got.drop(columns=["line", "column"]), expected.drop(columns=["line", "column"]))
    # A record made by hand: its id and description as Biopython's FASTA writer puts them.
    made = [SeqRecord(Seq("MKV"), id="p1", description="a protein"), SeqRecord(Seq("WW"), id="p2"),
            SeqRecord(Seq("MK"), id="p3", description="p3 already named")]
    frame = ormidex.from_sequences(made)
    assert frame[["id", "description"]].values.tolist() == [["p1", "a protein"], ["p2", ""],
                                                            ["p3", "already named"]]

    # A Series: its index is the frame's index (kept through skipped rows) and, as text, the ids.
    series = pd.Series(["MKV", "MK1", "WWW"], index=pd.Index(["x", "y", "z"], name="name"))
    frame = ormidex.from_sequences(series, on_invalid="skip")
    assert frame.index.tolist() == ["x", "z"] and frame.index.name == "name"
    assert frame["id"].tolist() == ["x", "z"] and frame["length"].tolist() == [3, 3]
    # Many sequences, parts on several threads: the same as one thread, lines of the whole text.
    data = big_fasta(5_000)
    records = list(SeqIO.parse(io.StringIO(data.decode()), "fasta"))
    many = ormidex.from_sequences(records, statistics="all", threads=4)
    pd.testing.assert_frame_equal(many, ormidex.from_sequences(records, statistics="all", threads=1))
    one_line = ormidex.read_fasta(io.BytesIO(as_fasta([r.description for r in records],
                                                      [str(r.seq) for r in records])), statistics="all")
    pd.testing.assert_frame_equal(many, one_line)


def test_from_sequences_refuses_what_is_not_text():
    for bad, name in [([b"MKV", None], "NoneType"), (["MKV", 3.5], "float"), (pd.Series(["MKV", np.nan]), "float")]:
        with pytest.raises(TypeError, match=f"sequence 1 .* not {name}"):
            ormidex.from_sequences(bad)
    with pytest.raises(TypeError, match="several sequences"):
        ormidex.from_sequences("MKV")
    with pytest.raises(TypeError, match="int"):
        ormidex.from_sequences(7)
    with pytest.raises(ValueError, match="2 ids for 1 sequences"):
        ormidex.from_sequences(["MKV"], ids=["a", "b"])
    with pytest.raises(ValueError, match="line break"):
        ormidex.from_sequences(["MKV"], ids=["a\nb"])
    with pytest.raises(ormidex.InvalidResidueError) as raised:
        ormidex.from_sequences(SEQUENCES, on_invalid="fail", residues="standard")
    error = raised.value
    # bad1 is the second record: its sequence on line 4, the B in column 4.
    assert (error.path, error.line, error.column, error.id) == (None, 4, 4, "bad1")
    assert 'Invalid IUP/IUPAC code "B" at position 4!' in str(error)
    assert len(ormidex.from_sequences([], statistics="all")) == 0


@pytest.mark.parametrize("text, length", [("MKV\r\nLLA\r\n", 6), ("MKV\rLLA\r", 6), (">p one\r\nMKV\r\n", 3)])
def test_text_entry_points_take_cr_as_a_line_break(text, length):
    values = ormidex.analyze(text)
    assert values["length"] == length
    assert values["mol_weight"] == ormidex.analyze(text.replace("\r\n", "\n").replace("\r", "\n"))["mol_weight"]
    if text.startswith(">"):
        assert (values["id"], values["description"]) == ("p", "one")
    assert len(ormidex.profile(text, window=3)) == length - 2
    assert len(ormidex.titration(text)[0]) == 281


def test_analyze_takes_seq_records_and_refuses_what_is_not_text():
    record = SeqRecord(Seq(UBIQUITIN), id="sp|P0CG48|UBC_HUMAN", description="sp|P0CG48|UBC_HUMAN Polyubiquitin-C")
    values = ormidex.analyze(record)
    assert (values["id"], values["description"], values["length"]) == ("sp|P0CG48|UBC_HUMAN", "Polyubiquitin-C", 76)
    assert ormidex.analyze(Seq(UBIQUITIN))["pi"] == ormidex.analyze(UBIQUITIN)["pi"]
    for bad, name in [(None, "NoneType"), (42, "int"), (["MKV"], "list"), (3.0, "float")]:
        for call in (ormidex.analyze, ormidex.profile, ormidex.titration):
            with pytest.raises(TypeError, match=f"not {name}$"):
                call(bad)


def test_lists_globs_and_the_file_column(stats_program, source_dir, tmp_path):
    (tmp_path / "a.fa").write_bytes(MIXED)
    (tmp_path / "b.fa").write_bytes(b">x one\nMKV\n>y two\nWWB\n")
    a, b = str(tmp_path / "a.fa"), str(tmp_path / "b.fa")
    expected = cli_rows(stats_program, source_dir, b, "--statistics", "all", a)
    assert expected[0][0] == "file"
    for source in ([a, b], [tmp_path / "a.fa", tmp_path / "b.fa"], str(tmp_path / "*.fa")):
        assert_same_rows(ormidex.read_fasta(source, statistics="all"), expected)
    # A file object among the paths is named by its name.
    with open(b, "rb") as f:
        frame = ormidex.read_fasta([a, f, io.BytesIO(b">z\nMKV\n")])
    assert frame["file"].tolist() == [a] * 5 + [b, b, "file object"]
    assert frame["line"].tolist()[:5] == ormidex.read_fasta(a)["line"].tolist()
    # One file matched: no file column, as for one path.
    assert "file" not in ormidex.read_fasta(str(tmp_path / "b.f?")).columns
    with pytest.raises(FileNotFoundError):
        ormidex.read_fasta(str(tmp_path / "*.faa"))
    with pytest.raises(TypeError, match="int"):
        ormidex.read_fasta([a, 3])


@pytest.mark.parametrize("options, args", [
    ({"columns": ["id", "length", "pi"]}, ["--columns", "id,length,pi"]),
    ({"columns": "pi,id,charge_ph7.4", "ph": 7.4}, ["--columns", "pi,id,charge_ph7.4", "--ph", "7.4"]),
    ({"on_invalid": "skip", "statistics": "all"}, ["--on-invalid", "skip", "-s", "all"]),
    ({"statistics": "properties", "gravy_scale": "HoppWoods"}, ["-s", "properties", "--gravy-scale", "HoppWoods"]),
])
def test_options_as_on_the_command_line(stats_program, source_dir, tmp_path, options, args):
    path = tmp_path / "mixed.fa"
    path.write_bytes(MIXED)
    assert_same_rows(ormidex.read_fasta(path, **options), cli_rows(stats_program, source_dir, str(path), *args))


def test_index_col_chunk_size_and_bad_options():
    frame = ormidex.read_fasta(io.BytesIO(MIXED), index_col="id")
    assert frame.index.name == "id" and frame.loc["good2", "length"] == 3
    chunks = ormidex.read_fasta(io.BytesIO(MIXED), chunk_size=2, index_col="id")
    assert [c.index.tolist() for c in chunks] == [["good1", "bad1"], ["empty", "bad2"], ["good2"]]
    for options, message in [({"columns": ["id", "nope"]}, 'unknown column "nope"'),
                             ({"columns": "id,id"}, "named twice"), ({"columns": ""}, "at least one"),
                             ({"on_invalid": "ignore"}, "on_invalid"), ({"threads": 3000}, "threads"),
                             ({"gravy_scale": "kd"}, "properties"),
                             ({"statistics": "all", "gravy_scale": "nope"}, 'unknown scale "nope"')]:
        with pytest.raises(ValueError, match=message):
            ormidex.read_fasta(io.BytesIO(MIXED), **options)


def test_exceptions_name_the_place(tmp_path):
    path = tmp_path / "mixed.fa"
    path.write_bytes(MIXED)
    with pytest.raises(ormidex.InvalidResidueError) as raised:
        ormidex.read_fasta(path, on_invalid="fail", residues="standard")
    error = raised.value
    assert (error.path, error.line, error.column, error.id) == (str(path), 5, 4, "bad1")
    assert str(error) == f'{path}:5:4: bad1: Invalid IUP/IUPAC code "B" at position 4!'
    # A gzip stream cut inside a record: the record's line and id.
    import gzip
    cut = tmp_path / "cut.fa.gz"
    data = big_fasta(2_000)
    cut.write_bytes(gzip.compress(data)[:5_000])
    with pytest.raises(ormidex.OrmidexError) as raised:
        ormidex.read_fasta(cut)
    # The record cut: its header line in the whole text.
    line, record = raised.value.line, raised.value.id
    assert raised.value.path == str(cut) and data.split(b"\n")[line - 1].startswith(b">" + record.encode() + b" ")
    assert "truncated gzip" in str(raised.value)
    with io.BytesIO(b"\x00binary\x00" * 10) as f, pytest.raises(ormidex.OrmidexError) as raised:
        f.name = "blob.bin"
        ormidex.read_fasta(f)
    assert raised.value.path == "blob.bin" and raised.value.line is None


def test_a_fifo_is_read_once(tmp_path):
    fifo = tmp_path / "in.fa"
    os.mkfifo(fifo)
    writer = subprocess.Popen(["sh", "-c", f"printf '>a\\nMKV\\n>b\\nACD\\n' > '{fifo}'"])
    try:
        frame = ormidex.read_fasta(fifo)
    finally:
        writer.wait(timeout=10)
    assert frame["id"].tolist() == ["a", "b"]


def test_pandas_and_numpy_wait_for_a_frame():
    script = textwrap.dedent("""
        import sys, ormidex
        assert ormidex.analyze("MKV")["length"] == 3
        print(sorted(m for m in ("pandas", "numpy") if m in sys.modules))
        ormidex.from_sequences(["MKV"])
        print(sorted(m for m in ("pandas", "numpy") if m in sys.modules))
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.stdout.split("\n")[:2] == ["[]", "['numpy', 'pandas']"], done.stderr


def test_version_is_the_project_version(stats_program):
    import re
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        version = re.search(r"project\(Ormidex VERSION ([0-9.]+)", f.read()).group(1)
    assert ormidex.__version__ == version
    done = subprocess.run([stats_program, "--version"], capture_output=True, text=True, timeout=30)
    assert done.stdout.split()[-1] == version


@pytest.mark.parametrize("how", ["path", "file object", "sequences"])
def test_ctrl_c_stops_a_read(tmp_path, how):
    path = tmp_path / "big.fa"
    path.write_bytes(big_fasta(20_000) * 40)  # long enough to be read when the signal comes
    # Two counting threads for the path: a read of every core could end before the signal comes.
    read = {"path": f"ormidex.read_fasta({str(path)!r}, statistics='all', threads=2)",
            "file object": f"ormidex.read_fasta(open({str(path)!r}, 'rb'), statistics='all')",
            "sequences": "ormidex.from_sequences(seqs * 20, statistics='all', threads=1)"}[how]
    script = textwrap.dedent(f"""
        import os, sys, threading, time, ormidex
        ormidex.from_sequences(["MKV"])  # numpy and pandas in, with whatever threads they start
        tasks = len(os.listdir("/proc/self/task"))
        seqs = [l.strip() for l in open({str(path)!r}) if not l.startswith(">")][:100_000]
        print("reading", flush=True)
        try:
            {read}
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", time.monotonic(), flush=True)
        time.sleep(0.3)
        print("threads", threading.active_count(), len(os.listdir("/proc/self/task")) - tasks)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env={**os.environ, "PYTHONUNBUFFERED": "1"})
    assert child.stdout.readline().strip() == "reading"
    time.sleep(0.4)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    lines = out.split("\n")
    # Stopped mid-read: how soon after the signal is a figure for bench/python_interrupt.py, not a
    # test's bound, on a shared machine.
    assert lines[0].startswith("interrupted"), (out, err)
    assert float(lines[0].split()[1]) >= sent
    # Only the main thread is left, in Python and in the process.
    assert lines[1] == "threads 1 0", out


def test_stubs_type_a_user_script(tmp_path):
    pytest.importorskip("mypy")
    script = tmp_path / "user.py"
    script.write_text(textwrap.dedent("""
        import ormidex
        import ormidex.dask

        values = ormidex.analyze("MKV")
        length: int = values["length"]
        pi = values["pi"]
        if pi is not None:
            print(round(pi, 2) + 1.0, values["formula"], values.get("charge_ph7.4"))
        frame = ormidex.read_fasta(["a.fa", "b.fa"], statistics="all", columns=["id", "pi"], index_col="id")
        other = ormidex.from_sequences({"a": "MKV"}, on_invalid="skip")
        for chunk in ormidex.iter_fasta("x.fa", chunk_size=10):
            print(len(chunk))
        lazy = ormidex.dask.read_fasta("*.fa", include_path_column=True, blocksize=None)
        print(ormidex.__version__.split("."), length, frame, other, lazy.npartitions)
        try:
            ormidex.read_fasta("x.fa", on_invalid="fail")
        except ormidex.InvalidResidueError as error:
            print(error.path, error.line, error.column, error.id, error.position)
    """))
    bad = tmp_path / "bad.py"
    bad.write_text('import ormidex\nx: str = ormidex.analyze("MKV")["length"]\normidex.read_fasta("x", nope=1)\n')
    run = [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache")]
    done = subprocess.run(run + [str(script)], capture_output=True, text=True, timeout=300, cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr
    done = subprocess.run(run + [str(bad)], capture_output=True, text=True, timeout=300, cwd=tmp_path)
    assert "bad.py:2: error: Incompatible types" in done.stdout and 'keyword argument "nope"' in done.stdout
