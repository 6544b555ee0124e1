"""ormidex.features and ormidex.dask.features: the same numbers as ormidex-stats features, from
every kind of source, as a frame or as a NumPy matrix."""
import gzip
import io
import os
import subprocess
import warnings

import numpy as np
import pandas as pd
import pytest

import ormidex
from conftest import fixture_path
from test_ormidex import big_fasta

SETS = ["aac", "dpc", "ctd", "ctriad", "moran", "qso", "paac", "apaac", "properties"]


def cli_features(stats_program, source_dir, path, *args):
    done = subprocess.run([stats_program, "features", "--data", os.path.join(source_dir, "aa.txt"), path, *args],
                          capture_output=True, timeout=120)
    assert done.returncode in (0, 1), done.stderr
    frame = pd.read_csv(io.BytesIO(done.stdout), sep="\t", keep_default_na=False, na_values=[""],
                        float_precision="round_trip",
                        dtype={"id": object, "warning": object})
    frame["warning"] = frame["warning"].fillna("")
    return frame


def test_frame_equals_the_command_line(stats_program, source_dir):
    path = fixture_path("real_proteins.fa")
    frame = ormidex.features(path, SETS, lag=10, lambda_=10)
    expected = cli_features(stats_program, source_dir, path, "--set", ",".join(SETS), "--lag", "10", "--lambda", "10")
    assert list(frame.columns) == list(expected.columns)
    assert frame["id"].tolist() == expected["id"].tolist()
    assert frame["warning"].tolist() == expected["warning"].tolist()
    # The text has the shortest form that reads back as the same double.
    pd.testing.assert_frame_equal(frame.drop(columns=["id", "warning"]), expected.drop(columns=["id", "warning"]),
                                  check_exact=True, check_dtype=False)


def test_hand_computed_values_and_numpy_matrix():
    # AACD: A 2 of 4 residues; AA, AC and CD one of the 3 pairs each.
    matrix, ids, columns = ormidex.features(["AACD", ("second", "MK")], ["aac", "dpc"], as_numpy=True)
    assert (matrix.shape, matrix.dtype, ids) == ((2, 420), np.float64, ["0", "second"])
    assert columns[:2] == ["aac_A", "aac_C"] and columns[-1] == "dpc_YY"
    assert matrix[0, columns.index("aac_A")] == 0.5
    assert matrix[0, columns.index("dpc_AC")] == 1 / 3
    assert matrix[1, columns.index("dpc_MK")] == 1.0
    assert matrix.flags["C_CONTIGUOUS"]
    frame = ormidex.features(["AACD", ("second", "MK")], ["aac", "dpc"])
    assert list(frame.columns) == ["id"] + columns + ["warning"]
    np.testing.assert_array_equal(frame[columns].to_numpy(), matrix)
    single, _, _ = ormidex.features(["AACD", "MK"], "aac", as_numpy=True, dtype="float32")
    assert single.dtype == np.float32
    np.testing.assert_array_equal(single, matrix[:, :20].astype(np.float32))


def test_sources_agree(tmp_path):
    data = big_fasta(500)
    plain = tmp_path / "a.fa"
    plain.write_bytes(data)
    packed = tmp_path / "a.fa.gz"
    packed.write_bytes(gzip.compress(data))
    # The standard set refuses the file's X (the extended one, the default, counts it).
    expected = ormidex.features(plain, ["aac", "ctd"], threads=1, residues="standard")
    for source in (packed, str(plain), io.BytesIO(data), open(plain, "rb")):
        pd.testing.assert_frame_equal(ormidex.features(source, ["aac", "ctd"], threads=4, residues="standard"),
                                      expected)
    bio = pytest.importorskip("Bio.SeqIO")
    records = list(bio.parse(str(plain), "fasta"))
    from_records = ormidex.features(records, ["aac", "ctd"], residues="standard")
    assert from_records["id"].tolist() == expected["id"].tolist()
    pd.testing.assert_frame_equal(from_records.drop(columns="warning"), expected.drop(columns="warning"))
    # Sequences have no lines to point at: the position in the sequence says where.
    assert from_records["warning"][5] == 'Invalid IUP/IUPAC code "X" at position 11!'
    assert expected["warning"][5] == 'Invalid IUP/IUPAC code "X" at position 11! (line 17, column 11)'


def test_short_refused_and_errors():
    frame = ormidex.features(["MKV", "MK1"], ["aac", "paac"])
    assert frame.loc[0, "aac_M"] == 1 / 3
    assert np.isnan(frame.loc[0, "paac_A"])
    assert frame.loc[0, "warning"] == "paac: lambda 30 needs more than 30 residues, the protein has 3 residues"
    assert frame.loc[1, "aac_M"] != frame.loc[1, "aac_M"]  # NaN: refused
    assert 'Invalid IUP/IUPAC code "1"' in frame.loc[1, "warning"]
    assert ormidex.features(["MKV", "MK1"], "aac", on_invalid="skip")["id"].tolist() == ["0"]
    with pytest.raises(ValueError, match="Invalid IUP/IUPAC code"):
        ormidex.features(["MKV", "MK1"], "aac", on_invalid="fail")
    with pytest.raises(ValueError, match='unknown set "nope"'):
        ormidex.features(["MKV"], ["nope"])
    with pytest.raises(ValueError, match="unknown AAindex accession"):
        ormidex.features(["MKV"], ["moran"], properties=["XXXX000000"])
    with pytest.raises(TypeError):
        ormidex.features(["MKV"], "aac", lamda=3)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        empty = ormidex.features(io.BytesIO(b""), ["aac"])
    assert list(empty.columns) == ["id"] + [f"aac_{r}" for r in "ACDEFGHIKLMNPQRSTVWY"] + ["warning"]
    assert len(empty) == 0 and any("no FASTA records" in str(w.message) for w in caught)


def test_errors_come_from_the_run_with_their_place(tmp_path):
    # As read_fasta raises them: the input as the caller named it (a name with ": " in it, which no
    # reading of the message's text could split), the line, column and id.
    bad = tmp_path / "bad: a.fa"
    bad.write_bytes(b">ok\nMKV\n>bad one\nMK1V\n")
    good = tmp_path / "good.fa"
    good.write_bytes(b">g\nACD\n")
    binary = tmp_path / "binary.fa"
    binary.write_bytes(b">x\nMKV\0\0\n")
    invalid = 'Invalid IUP/IUPAC code "1" at position 3!'
    for source, error, where, reason in [
        (str(bad), ormidex.InvalidResidueError, (str(bad), 4, 3, "bad"), invalid),
        ([good, bad], ormidex.InvalidResidueError, (str(bad), 4, 3, "bad"), invalid),
        (lambda: io.BytesIO(bad.read_bytes()), ormidex.InvalidResidueError, ("file object", 4, 3, "bad"), invalid),
        (["MKV", ("x", "MK1")], ormidex.InvalidResidueError, ("sequences", 4, 3, "x"), invalid),
        ([good, binary], ormidex.OrmidexError, (str(binary), None, None, None),
         "binary data (NUL bytes), not a FASTA file"),
    ]:
        with pytest.raises(error) as raised:
            ormidex.features(source() if callable(source) else source, "aac", on_invalid="fail")
        e = raised.value
        assert (type(e), e.path, e.line, e.column, e.id, e.reason) == (error, *where, reason)
        if not isinstance(source, list) or where[0] != "sequences":
            with pytest.raises(error) as rows:
                ormidex.read_fasta(source() if callable(source) else source, on_invalid="fail")
            assert (str(e), e.path, e.line, e.column, e.id) == (str(rows.value), rows.value.path, rows.value.line,
                                                                rows.value.column, rows.value.id)


def test_several_inputs_get_a_file_column(tmp_path):
    # As read_fasta: a list of paths or file objects, or a glob, gives a first column "file" naming
    # each row's input as the caller named it; the rows are each input's own, in order.
    (tmp_path / "a.fa").write_bytes(b">x\nMKVLAAG\n>bad\nMK1\n")
    (tmp_path / "b.fa.gz").write_bytes(gzip.compress(b">y\nAACD\n"))
    a, b = str(tmp_path / "a.fa"), str(tmp_path / "b.fa.gz")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        each = pd.concat([ormidex.features(p, ["aac", "ctd"]) for p in (a, b)], ignore_index=True)
        for source in ([a, b], [tmp_path / "a.fa", tmp_path / "b.fa.gz"], str(tmp_path / "*.fa*")):
            frame = ormidex.features(source, ["aac", "ctd"])
            assert list(frame.columns[:2]) == ["file", "id"]
            assert frame["file"].tolist() == [a, a, b]
            pd.testing.assert_frame_equal(frame.drop(columns="file"), each)
        with open(b, "rb") as f:
            frame = ormidex.features([a, f], "aac")
        assert frame["file"].tolist() == [a, a, b]
        matrix, ids, columns, files = ormidex.features([a, b], "aac", as_numpy=True)
        assert (matrix.shape, ids, files) == ((3, 20), ["x", "bad", "y"], [a, a, b])
        # One input keeps the frame and the tuple it always had.
        assert "file" not in ormidex.features([a], "aac").columns
        assert len(ormidex.features(a, "aac", as_numpy=True)) == 3
    # A list of sequences stays sequences; a list that begins with a file is of inputs only.
    assert ormidex.features(["MKV", "AAC"], "aac")["id"].tolist() == ["0", "1"]
    with pytest.raises(FileNotFoundError):
        ormidex.features([a, "MKV"], "aac")
