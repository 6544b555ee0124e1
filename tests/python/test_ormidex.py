"""The Python module against ormidex-stats (same rows), Biopython (independent values) and the
ways a script hands it files."""
import csv
import gzip
import hashlib
import io
import math
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import ormidex
from conftest import fixture_path

UBIQUITIN = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG"

# Records with refused codes between good ones, CR LF line ends, an empty record.
MIXED = (b">good1 first protein\r\nMKV\r\nLLA\r\n"
         b">bad1 a B inside\r\nMKVB\r\n"
         b">empty\r\n"
         b">bad2 a star at the end\r\nAAA\r\nGG*\r\n"
         b">good2\r\nWYW\r\n")


def cli_rows(stats_program, source_dir, path, *args):
    done = subprocess.run([stats_program, "--data", os.path.join(source_dir, "aa.txt"), "--format", "csv",
                           *args, path], capture_output=True, timeout=60)
    assert done.returncode in (0, 1), done.stderr
    return list(csv.reader(io.StringIO(done.stdout.decode("utf-8"), newline="")))


def fixed_text(value, decimals):
    """The value as the rows write it: rounded to nearest, a decimal half (within 1e-14 of one,
    relative, below 1e9 in its last place) to even, and no sign on a zero."""
    scaled = abs(value) * 10 ** decimals
    whole = math.floor(scaled)
    if scaled < 1e9 and abs(scaled - whole - 0.5) <= 1e-14 * max(1.0, whole):
        n = whole + whole % 2
        text = f"{n // 10 ** decimals}" + (f".{n % 10 ** decimals:0{decimals}d}" if decimals else "")
        text = ("-" if value < 0 else "") + text
    else:
        text = f"{value:.{decimals}f}"
    return text[1:] if text.startswith("-") and set(text[1:]) <= set("0.") else text


def assert_same_rows(frame, rows):
    header, *body = rows
    assert list(frame.columns) == header
    assert len(frame) == len(body)
    for i, cells in enumerate(body):
        for name, text in zip(header, cells):
            value = frame[name].iloc[i]
            where = f"row {i}, column {name}"
            if value is None or value is pd.NA or (isinstance(value, float) and math.isnan(value)):
                assert text == "", where
            elif isinstance(value, (bool, np.bool_)):
                assert text == ("true" if value else "false"), where
            elif isinstance(value, (int, np.integer)):
                assert text == str(int(value)), where
            elif isinstance(value, (float, np.floating)):
                decimals = len(text.partition(".")[2])
                assert text == fixed_text(float(value), decimals), where
            else:
                assert text == value, where


@pytest.mark.parametrize("name, options, args", [
    ("real_proteins.fa", {"statistics": ["all"]}, ["--statistics", "all"]),
    ("real_proteins.fa", {"statistics": ["all"], "percent": True}, ["--statistics", "all", "--percent"]),
    ("escaping.fa", {}, []),
    ("mixed.fa", {"statistics": "structure,properties"}, ["--statistics", "structure,properties"]),
    ("real_proteins.fa", {"statistics": ["peptide"], "hmoment_window": 5}, ["-s", "peptide", "--hmoment-window", "5"]),
    ("extended_proteome.fa", {"statistics": ["all"], "residues": "extended", "sec_pka": 5.2},
     ["-s", "all", "--residues", "extended", "--sec-pka", "5.2"]),
])
def test_rows_equal_ormidex_stats(stats_program, source_dir, tmp_path, name, options, args):
    path = fixture_path(name)
    if name == "mixed.fa":
        path = tmp_path / name
        path.write_bytes(MIXED)
    assert_same_rows(ormidex.read_fasta(path, **options), cli_rows(stats_program, source_dir, str(path), *args))


def test_peptide_options_are_checked():
    with pytest.raises(ValueError, match="hmoment_window"):
        ormidex.read_fasta(io.BytesIO(MIXED), statistics=["peptide"], hmoment_window=0)
    with pytest.raises(ValueError, match="sec_pka"):
        ormidex.read_fasta(io.BytesIO(MIXED), statistics=["properties"], residues="standard", sec_pka=5.2)


GOOD = b">g1 first\nMKVLLA\n>g2\nWYWC\n"


def test_dtypes():
    # A refused record's row: its integer and flag columns nullable, its floats NaN (the standard
    # set refuses bad1's B; the extended one, the default, counts it).
    frame = ormidex.read_fasta(io.BytesIO(MIXED), statistics=["all"], residues="standard")
    assert frame["id"].dtype == object and frame["formula"].dtype == object
    assert frame["length"].dtype == "Int64" and frame["A"].dtype == "Int64" and frame["line"].dtype == "Int64"
    assert frame["mol_weight"].dtype == np.float64 and frame["pi"].dtype == np.float64
    assert frame["unstable"].dtype == "boolean"
    assert list(frame["id"]) == ["good1", "bad1", "empty", "bad2", "good2"]
    assert frame["length"].tolist() == [6, pd.NA, 0, pd.NA, 3]
    assert math.isnan(frame["mol_weight"].iloc[1])
    # The numbers are not rounded to the table's decimals.
    assert frame["gravy"].iloc[0] == pytest.approx((1.9 - 3.9 + 4.2 + 3.8 + 3.8 + 1.8) / 6, abs=1e-12)

    # Nothing refused (or refused rows skipped): numpy's own dtypes, numeric arrays for numpy.
    for source, options in [(GOOD, {}), (MIXED, {"on_invalid": "skip", "residues": "standard"})]:
        frame = ormidex.read_fasta(io.BytesIO(source), statistics=["all"], **options)
        assert frame["length"].dtype == np.int64 and frame["A"].dtype == np.int64
        assert frame["pi"].dtype == np.float64
        assert frame["line"].dtype == "Int64" and frame["line"].isna().all()
        counts = frame[list("ACDEFGHIKLMNPQRSTVWY")].to_numpy()
        assert counts.dtype == np.int64 and counts.sum() == frame["length"].sum()
        assert frame[["length", "pi", "gravy"]].to_numpy().dtype == np.float64

    # A flag left empty in a counted row (no dipeptide in an empty protein) makes its column nullable.
    assert ormidex.read_fasta(io.BytesIO(GOOD), statistics="all")["unstable"].dtype == bool
    assert ormidex.read_fasta(io.BytesIO(MIXED), statistics="all", on_invalid="skip")["unstable"].dtype == "boolean"

    # numpy_nullable: nullable dtypes whatever the rows.
    frame = ormidex.read_fasta(io.BytesIO(GOOD), statistics=["all"], dtype_backend="numpy_nullable")
    assert (frame["length"].dtype, frame["pi"].dtype, frame["unstable"].dtype, frame["id"].dtype) == \
        (pd.Int64Dtype(), pd.Float64Dtype(), pd.BooleanDtype(), pd.StringDtype())
    with pytest.raises(ValueError, match="dtype_backend"):
        ormidex.read_fasta(io.BytesIO(GOOD), dtype_backend="pyarrow")


def test_refused_records_keep_their_place_and_position():
    frame = ormidex.read_fasta(io.BytesIO(MIXED), residues="standard")
    refused = frame[frame["error"].notna()]
    assert list(refused["id"]) == ["bad1", "bad2"]
    assert list(refused["error"]) == ['Invalid IUP/IUPAC code "B" at position 4!',
                                      'Invalid IUP/IUPAC code "*" at position 6!']
    assert refused["line"].tolist() == [5, 9] and refused["column"].tolist() == [4, 3]
    assert refused["mol_weight"].isna().all() and refused["A"].isna().all()


# ProteinAnalysis of Biopython 1.80 (Debian python3-biopython), run once on tests/cli/data/real_proteins.fa:
# isoelectric_point, gravy, instability_index, aromaticity, molar_extinction_coefficient (reduced, cystines).
BIOPYTHON = [
    ("sp|P0CG48|UBC_HUMAN", 6.56157283782959, -0.48947368421052634, 36.055263157894736, 0.039473684210526314, 1490, 1490),
    ("sp|P01308|INS_HUMAN", 6.903743553161622, 0.22000000000000003, 9.846999999999998, 0.16666666666666669, 2980, 3105),
    ("sp|P01308|INS_HUMAN", 4.0500284194946286, 0.21428571428571427, 22.542857142857144, 0.09523809523809523, 2980, 3230),
    ("sp|P01275|GLUC_HUMAN", 6.748516273498535, -0.989655172413793, 56.027586206896565, 0.1724137931034483, 8480, 8480),
    ("sp|P01501|MEL_APIME", 11.999967765808105, 0.2730769230769233, 44.73076923076924, 0.038461538461538464, 5500, 5500),
    ("sp|P05067|A4_HUMAN", 5.311115074157715, 0.20476190476190487, 18.171428571428567, 0.09523809523809523, 1490, 1490),
    ("sp|P20366|TKN1_HUMAN", 11.000836753845213, -0.7000000000000001, 47.909090909090914, 0.18181818181818182, 0, 0),
]


# IsoelectricPoint.pi(self, pH=7.775, min_=4.05, max_=12) in Biopython 1.80: its search range.
BIOPYTHON_PI_RANGE = (4.05, 12.0)


def test_properties_match_biopython():
    frame = ormidex.read_fasta(fixture_path("real_proteins.fa"), statistics="properties")
    assert len(frame) == len(BIOPYTHON)
    for (_, row), (id_, pi, gravy, instability, aromaticity, reduced, cystines) in zip(frame.iterrows(), BIOPYTHON):
        assert row["id"] == id_
        if BIOPYTHON_PI_RANGE[0] + 0.001 < pi < BIOPYTHON_PI_RANGE[1] - 0.001:
            assert row["pi"] == pytest.approx(pi, abs=0.01), id_  # both bisect, to different precisions
        else:
            # Biopython's bisection never leaves 4.05..12, so there it gives the bound: Ormidex's pI lies beyond.
            assert row["pi"] < 4.05 if pi < 5 else row["pi"] > 12, id_
        assert row["gravy"] == pytest.approx(gravy, abs=1e-9), id_
        assert row["instability_index"] == pytest.approx(instability, abs=1e-9), id_
        assert row["aromaticity"] == pytest.approx(aromaticity, abs=1e-12), id_
        assert (row["extinction_reduced"], row["extinction_cystines"]) == (reduced, cystines), id_


def test_analyze():
    values = ormidex.analyze(UBIQUITIN)
    assert values["length"] == 76 and values["description"] == "Some unknown protein" and values["id"] == ""
    # ExPASy ProtParam for human ubiquitin: 8564.84 Da, pI 6.56, aliphatic index 100.00.
    assert values["mol_weight"] == pytest.approx(8564.84, abs=0.005)
    assert round(values["pi"], 2) == 6.56 and round(values["aliphatic_index"], 2) == 100.00
    assert values["unstable"] is False and isinstance(values["K"], int)
    assert "error" not in values
    # The same numbers as a read of the same protein.
    row = ormidex.read_fasta(io.BytesIO(b">u\n" + UBIQUITIN.encode()), statistics="all").iloc[0]
    for name, value in values.items():
        if name not in ("id", "description"):
            assert row[name] == value, name
    fasta = ormidex.analyze(">sp|X ubiquitin\nAla Gly\nTyr", three_letter=True)
    assert (fasta["id"], fasta["description"], fasta["length"], fasta["Y"]) == ("sp|X", "ubiquitin", 3, 1)
    assert ormidex.analyze("mkv", lowercase=True)["length"] == 3
    # One residue has no dipeptide: no instability index and no class.
    single = ormidex.analyze("W")
    assert single["instability_index"] is None and single["unstable"] is None


@pytest.mark.parametrize("call, message, position", [
    (lambda: ormidex.analyze("MKVB", residues="standard"), 'Invalid IUP/IUPAC code "B" at position 4!', 4),
    (lambda: ormidex.analyze("MK V\nX", residues="standard"), 'Invalid IUP/IUPAC code "X" at position 4!', 4),
    (lambda: ormidex.analyze("MK*V"), 'Invalid IUP/IUPAC code "*" at position 3!', 3),
    (lambda: ormidex.analyze("mkv"), 'Invalid IUP/IUPAC code "m" at position 1!', 1),
    (lambda: ormidex.analyze("AlaAsxGly", three_letter=True, residues="standard"),
     'Invalid 3-letter code "Asx" at position 4!', 4),
    (lambda: ormidex.profile("MKVJ"), 'Invalid IUP/IUPAC code "J" at position 4!', 4),
    (lambda: ormidex.titration("*"), 'Invalid IUP/IUPAC code "*" at position 1!', 1),
])
def test_invalid_codes_raise_with_position(call, message, position):
    with pytest.raises(ormidex.InvalidResidueError) as raised:
        call()
    assert isinstance(raised.value, ValueError)
    assert str(raised.value) == message and raised.value.position == position


def test_run_messages_come_as_data(tmp_path):
    # The engine's messages with their parts, as the command line writes them in one line each.
    path = tmp_path / "x.fa"
    path.write_bytes(b">a\nMKV\n>b\xff desc\nMK\nM1\n")
    table = os.path.join(os.path.dirname(ormidex.__file__), "aa.txt")
    # The module's runs are quiet: the count of refused records is in the rows, not a message.
    for missing, want in [(False, []),
                          (True, [{"input": str(tmp_path / "none.fa"), "line": 0, "column": 0, "id": "",
                                   "text": "No such file or directory"}])]:
        options = ormidex._core.RowOptions()
        options.threads, options.data, options.residues = 1, table, "standard"
        run = ormidex._core.FastaRows([str(tmp_path / "none.fa") if missing else str(path)], options)
        while run.next(0)[1]:
            pass
        assert run.messages() == want
        assert run.outcome()[0] == (2 if missing else 1)


def test_bad_arguments():
    with pytest.raises(ValueError, match="Please, enter your protein data!"):
        ormidex.analyze("")
    with pytest.raises(ValueError, match='unknown statistic "sizes"'):
        ormidex.read_fasta(io.BytesIO(MIXED), statistics=["sizes"])
    for call, message in [
        (lambda: ormidex.analyze("MKV", pk_set="nope"), 'unknown pK set "nope" .*IPC_protein'),
        (lambda: ormidex.analyze("MKV", residues="all"), 'unknown residue set "all"'),
        (lambda: ormidex.analyze("MKV", ph=[7.4, 14.5]), "from 0 to 14"),
        (lambda: ormidex.read_fasta(io.BytesIO(MIXED), pk_set="EMBOSS"), "properties"),
        (lambda: ormidex.read_fasta(io.BytesIO(MIXED), ph=7.4), "properties"),
        (lambda: ormidex.profile(UBIQUITIN, scale="nope"), 'unknown scale "nope" .*KyteDoolittle'),
        (lambda: ormidex.profile(UBIQUITIN, scale="hw", window=8), "odd"),
        (lambda: ormidex.profile(UBIQUITIN, edge=1.5), "edge"),
        (lambda: ormidex.titration(UBIQUITIN, pk_set="nope"), "pK set"),
        # The command line's reader of names and numbers, and its messages.
        (lambda: ormidex.analyze("MKV", ph=[float("nan")]), 'ph: "nan" is not a pH from 0 to 14'),
        (lambda: ormidex.profile(UBIQUITIN, scale="ja"), 'scale: unknown scale "ja"'),
        (lambda: ormidex.profile(UBIQUITIN, scale="hw", window=99), "give an odd number from 3 to 41"),
        (lambda: ormidex.read_fasta(io.BytesIO(MIXED), threads=3000), "threads from 1 to 64"),
    ]:
        with pytest.raises(ValueError, match=message):
            call()
    with pytest.raises(ValueError, match="window"):
        ormidex.profile(UBIQUITIN, window=0)
    # Names in any case, and Biopython's short names of the scales that hold the same values.
    assert list(ormidex.profile(UBIQUITIN, "es", 9)) == list(ormidex.profile(UBIQUITIN, "EISENBERG", 9))
    assert list(ormidex.profile(UBIQUITIN, "pa", 7)) == list(ormidex.profile(UBIQUITIN, "Parker", 7))


def test_profile_and_titration():
    values = ormidex.profile("AAAAAAAAARRRRRRRRR", window=9)
    # Kyte & Doolittle 1982: A 1.8, R -4.5; the first window is all A, the last all R.
    assert len(values) == 10 and values[0] == pytest.approx(1.8) and values[-1] == pytest.approx(-4.5)
    assert values[1] == pytest.approx((8 * 1.8 - 4.5) / 9)
    assert len(ormidex.profile("MKV")) == 0
    ph, charge = ormidex.titration(UBIQUITIN)
    assert len(ph) == len(charge) == 281 and ph[0] == 0 and ph[-1] == pytest.approx(14)
    assert np.all(np.diff(charge) <= 0)
    pi = ormidex.analyze(UBIQUITIN)["pi"]
    assert np.interp(pi, ph, charge) == pytest.approx(0, abs=0.05)


def test_pk_set_ph_and_residues(stats_program, source_dir, tmp_path):
    # EMBOSS 6.6 iep with its own pK set: ubiquitin "Isoelectric Point = 7.0114".
    assert ormidex.analyze(UBIQUITIN, pk_set="emboss")["pi"] == pytest.approx(7.0114, abs=0.0015)
    # Biopython 1.80, ProteinAnalysis(ubiquitin).charge_at_pH(7.4) and (5.5): -0.689673, 1.393748.
    values = ormidex.analyze(UBIQUITIN, ph=[7.4, 5.5])
    assert values["charge_ph7.4"] == pytest.approx(-0.689673, abs=1e-6)
    assert values["charge_ph5.5"] == pytest.approx(1.393748, abs=1e-6)
    # A selenoprotein with a trailing stop: EMBOSS 6.6 pepstats weighs GUG 282.16 Da; the formula
    # by hand (2 Gly C2H3NO, Sec C3H5NOSe, one water) in Hill notation.
    values = ormidex.analyze(">s a selenopeptide\nGUG*", residues="extended")
    assert (values["length"], values["U"], values["stop"], values["formula"], values["atoms"]) == \
        (3, 1, True, "C7H13N3O4Se1", 28)
    assert values["mol_weight"] == pytest.approx(282.16, abs=0.01)
    assert ormidex.analyze(">s a selenopeptide\nGUG*") == values  # the extended set is the default
    with pytest.raises(ormidex.InvalidResidueError, match='"U" at position 2'):
        ormidex.analyze("GUG", residues="standard")

    # Files: the same rows as ormidex-stats with the same options, whole or in chunks.
    path = tmp_path / "extended.fa"
    path.write_bytes(b">a\nGUG*\n>b ambiguous\nMKXB\n>c\nMQIFVK\n")
    options = dict(statistics=["number", "properties"], residues="extended", pk_set="IPC_protein", ph=(7.4, 3))
    frame = ormidex.read_fasta(path, **options)
    assert_same_rows(frame, cli_rows(stats_program, source_dir, str(path), "--residues", "extended", "-s",
                                     "number,properties", "--pk-set", "ipc_protein", "--ph", "7.4", "--ph", "3"))
    assert list(frame["stop"]) == [True, False, False] and frame["stop"].dtype == bool
    assert list(frame["X"]) == [0, 1, 0] and frame["atoms"].isna().tolist() == [False, True, False]
    # Chunks: each chunk's dtypes follow its own rows, nullable ones are the same in every chunk.
    options["dtype_backend"] = "numpy_nullable"
    chunks = pd.concat(ormidex.iter_fasta(path, chunk_size=1, **options))
    pd.testing.assert_frame_equal(chunks, ormidex.read_fasta(path, **options))


def test_profile_on_any_scale_window_and_edge():
    # Biopython 1.80, ProteinAnalysis(ubiquitin).protein_scale(ProtParamData.<scale>, window, edge),
    # Eisenberg's scale as ProtParamData.gravy_scales["Eisenberg"].
    cases = [("kd", 9, 0.4, 68, 1.095, 0.363333),
             ("eisenberg", 11, 0.5, 66, 0.18825, 0.067375),
             ("HoppWoods", 7, 1.0, 70, -0.6142857, 0.1285714)]
    for scale, window, edge, count, first, last in cases:
        values = ormidex.profile(UBIQUITIN, scale, window, edge)
        assert len(values) == count, scale
        assert values[0] == pytest.approx(first, abs=1e-6) and values[-1] == pytest.approx(last, abs=1e-6), scale
    ph, charge = ormidex.titration(UBIQUITIN, pk_set="EMBOSS")
    assert np.interp(7.0114, ph, charge) == pytest.approx(0, abs=0.05)
    assert not np.allclose(charge, ormidex.titration(UBIQUITIN)[1])


# Hopp & Woods, PNAS 1981, 78:3824, as AAindex1 9.2's HOPT810101 lists it.
HOPP_WOODS = dict(zip("ACDEFGHIKLMNPQRSTVWY", [-0.5, -1, 3, 3, -2.5, 0, -0.5, -1.8, 3, -1.8, -1.3, 0.2, 0, 0.2,
                                               3, 0.3, -0.4, -1.5, -3.4, -2.3]))


def test_a_scale_file_is_its_index_and_a_bad_one_names_file_and_line(tmp_path):
    path = tmp_path / "hw.txt"
    path.write_text("# Hopp & Woods 1981\n" + "".join(f"{k}\t{v}\n" for k, v in HOPP_WOODS.items()))
    for own in (path, str(path)):
        np.testing.assert_array_equal(ormidex.profile(UBIQUITIN, window=7, edge=0.4, scale_file=own),
                                      ormidex.profile(UBIQUITIN, "HOPT810101", 7, 0.4))
    fasta = tmp_path / "ubi.fa"
    fasta.write_text(">ubi\n" + UBIQUITIN + "\n")
    got = ormidex.read_fasta(fasta, statistics="properties", gravy_scale_file=path, gravy_normalise=True)
    want = ormidex.read_fasta(fasta, statistics="properties", gravy_scale="HOPT810101", gravy_normalise=True)
    pd.testing.assert_frame_equal(got, want)
    assert ormidex.from_sequences([UBIQUITIN], statistics="all", gravy_scale_file=path)["gravy"][0] == \
        pytest.approx(np.mean([HOPP_WOODS[c] for c in UBIQUITIN]))

    bad = tmp_path / "bad.txt"
    bad.write_text("A 1\nA 2\n")
    cases = [
        (lambda: ormidex.profile(UBIQUITIN, scale_file=bad), ValueError, f"scale_file: {bad}:2: A is given twice"),
        (lambda: ormidex.profile(UBIQUITIN, scale_file=tmp_path / "none.txt"), ValueError,
         "none.txt: cannot be read (No such file or directory)"),
        (lambda: ormidex.profile(UBIQUITIN, "kd", scale_file=path), ValueError, "give scale or scale_file"),
        (lambda: ormidex.profile(UBIQUITIN, scale_file=3), TypeError, "must be a str or os.PathLike"),
        (lambda: ormidex.read_fasta(fasta, gravy_scale_file=path), ValueError, "needs the properties"),
        (lambda: ormidex.read_fasta(fasta, statistics="all", gravy_scale="kd", gravy_scale_file=path), ValueError,
         "not both"),
        (lambda: list(ormidex.iter_fasta(fasta, statistics="all", gravy_scale_file=bad)), ValueError,
         "bad.txt:2: A is given twice"),
    ]
    for call, error, needle in cases:
        with pytest.raises(error) as raised:
            call()
        assert needle in str(raised.value)


def test_profile_kinds_weight_models_and_normalised_scales(stats_program, tmp_path):
    melittin = "GIGAVLKVLTTGLPALISWIKRKRQQ"
    # EMBOSS 6.6 hmoment -window 11 on melittin, its first three windows at 100 and at 160 degrees;
    # EMBOSS 6.6 charge -window 5 on MKDEHRKCYWDAEHKR, its first four.
    assert ormidex.profile(melittin, kind="hmoment")[:3] == pytest.approx([0.415, 0.428, 0.380], abs=5e-4)
    assert ormidex.profile(melittin, kind="hmoment", angle=160)[:3] == pytest.approx([0.209, 0.181, 0.234], abs=5e-4)
    assert ormidex.profile("MKDEHRKCYWDAEHKR", kind="charge")[:4] == pytest.approx([-0.1, 0.1, 0.1, 0.3])
    # Biopython 1.80 flexibility() of AAGGDDEEKKLLPPSS, its first value (whose fifth and sixth
    # residues are the same D, where its off-by-one centre does not show); we have 8 windows, it 7.
    flexibility = ormidex.profile("AAGGDDEEKKLLPPSS", kind="flexibility")
    assert len(flexibility) == 8 and flexibility[0] == pytest.approx(1.0537500000000002)
    # KDH at pH 7 on Bjellqvist's pKs, by hand: (0.999001 - 0.998879 + 0.087174) / 3.
    assert ormidex.profile("KDH", window=3, kind="charge", ph=7)[0] == pytest.approx(0.0290986, abs=1e-7)
    # AIRDK on Kyte-Doolittle, by hand: exponential weights 0.25, 0.5, 1, 0.5, 0.25 give -4.525 / 2.5;
    # normalised, the plain mean (-5.6 / 5 + 4.5) / 9.
    assert ormidex.profile("AIRDK", window=5, edge=0.25, edge_model="exponential")[0] == pytest.approx(-1.81)
    assert ormidex.profile("AIRDK", window=5, normalise=True)[0] == pytest.approx(3.38 / 9)
    # A run without a valued residue is NaN, so every value stays at its run: AAindex's AVBF000101
    # has no value for P (A 0.163).
    values = ormidex.profile("APPPA", "AVBF000101", window=3)
    assert len(values) == 3 and values[0] == values[2] == pytest.approx(0.163) and np.isnan(values[1])
    for bad in ({"kind": "moment"}, {"edge_model": "cubic"}, {"kind": "flexibility", "window": 7},
                {"kind": "hmoment", "angle": 400}, {"ph": 7}):
        with pytest.raises(ValueError):
            ormidex.profile(melittin, **bad)
    # The same values as ormidex-stats profile, and GRAVY on the normalised scale.
    fasta = tmp_path / "m.fa"
    fasta.write_text(">m\n" + melittin + "\n")
    out = subprocess.run([stats_program, "profile", "--kind", "hmoment", "--angle", "160", "--no-header", str(fasta)],
                         capture_output=True, text=True, check=True).stdout
    assert [float(line.split("\t")[2]) for line in out.splitlines()] == \
        pytest.approx(ormidex.profile(melittin, kind="hmoment", angle=160), abs=5e-4)
    frame = ormidex.from_sequences(["AIRDK"], statistics="properties", gravy_normalise=True)
    assert frame.gravy[0] == pytest.approx(3.38 / 9, abs=5e-4)


def test_files_gzip_and_file_objects(tmp_path):
    plain = tmp_path / "p.fa"
    plain.write_bytes(MIXED)
    packed = tmp_path / "p.fa.gz"
    packed.write_bytes(gzip.compress(MIXED))
    expected = ormidex.read_fasta(plain, statistics="all")
    for source in (str(packed), packed, io.BytesIO(MIXED), io.BytesIO(gzip.compress(MIXED))):
        pd.testing.assert_frame_equal(ormidex.read_fasta(source, statistics="all"), expected)
    with open(plain, "rb") as f:
        pd.testing.assert_frame_equal(ormidex.read_fasta(f, statistics="all"), expected)
    with gzip.open(packed, "rb") as f:
        pd.testing.assert_frame_equal(ormidex.read_fasta(f, statistics="all"), expected)
    with open(plain, "r") as f, pytest.raises(TypeError, match="binary"):
        ormidex.read_fasta(f)


def test_unreadable_inputs(tmp_path):
    with pytest.raises(FileNotFoundError):
        ormidex.read_fasta(tmp_path / "missing.fa")
    broken = tmp_path / "broken.fa.gz"
    broken.write_bytes(gzip.compress(big_fasta(2_000))[:5_000])
    with pytest.raises(ValueError, match="broken.fa.gz"):
        ormidex.read_fasta(broken)
    with pytest.warns(UserWarning, match="no FASTA records"):
        empty = ormidex.read_fasta(io.BytesIO(b""), statistics="all")
    assert len(empty) == 0 and empty["length"].dtype == np.int64 and empty["pi"].dtype == np.float64


def big_fasta(records):
    rng = np.random.default_rng(7)
    letters = np.frombuffer(b"ACDEFGHIKLMNPQRSTVWY", dtype=np.uint8)
    out = io.BytesIO()
    for i in range(records):
        seq = letters[rng.integers(0, 20, 50 + i % 70)].tobytes()
        if i % 997 == 5:
            seq = seq[:10] + b"X" + seq[10:]
        out.write(b">p%d protein %d\n%s\n%s\n" % (i, i, seq[:60], seq[60:]))
    return out.getvalue()


def test_chunks_and_threads(tmp_path):
    data = big_fasta(30_000)
    path = tmp_path / "big.fa"
    path.write_bytes(data)
    whole = ormidex.read_fasta(path, statistics="all", threads=1, residues="standard")
    assert len(whole) == 30_000 and whole["error"].notna().sum() == 31
    # Parts counted on several threads come out in order, with the lines of the whole file.
    pd.testing.assert_frame_equal(ormidex.read_fasta(path, statistics="all", threads=4, residues="standard"), whole)
    chunks = list(ormidex.iter_fasta(path, statistics="all", chunk_size=7_000, residues="standard"))
    assert [len(c) for c in chunks] == [7_000, 7_000, 7_000, 7_000, 2_000]
    pd.testing.assert_frame_equal(pd.concat(chunks), whole)
    # Stopping early ends the reading (a file object too, whose feeding thread must end).
    for source in (path, io.BytesIO(data)):
        chunks = ormidex.iter_fasta(source, chunk_size=100)
        assert len(next(chunks)) == 100
        chunks.close()


def test_rows_of_many_parts_with_refused_records_between(stats_program, source_dir, tmp_path):
    # Several parts of a file, each put in columns on its own thread, with refused records among
    # the counted ones: the rows and the refused records' lines are the command line's, from a
    # plain file, a gzip stream and in chunks that cut the pieces of rows anywhere.
    data = big_fasta(24_000).replace(b"\n>p", b"\nU\n>p", 40)  # a few refused ones early on
    path = tmp_path / "parts.fa"
    path.write_bytes(data)
    (tmp_path / "parts.fa.gz").write_bytes(gzip.compress(data, 1))
    picked = ["id", "length", "A", "pi", "unstable", "formula", "half_life_yeast", "helix_fraction", "error",
              "line", "column"]
    options = {"residues": "standard", "columns": picked}
    frame = ormidex.read_fasta(path, **options)
    assert frame["error"].notna().sum() == 64 and len(frame) == 24_000
    assert_same_rows(frame, cli_rows(stats_program, source_dir, str(path), "--residues", "standard",
                                     "--columns", ",".join(picked)))
    whole = ormidex.read_fasta(path, statistics="all", residues="standard")
    pd.testing.assert_frame_equal(ormidex.read_fasta(tmp_path / "parts.fa.gz", statistics="all",
                                                     residues="standard"), whole)
    chunks = list(ormidex.iter_fasta(path, statistics="all", residues="standard", chunk_size=4_099))
    assert [len(c) for c in chunks] == [4_099] * 5 + [24_000 - 5 * 4_099]
    pd.testing.assert_frame_equal(pd.concat(chunks, ignore_index=True), whole)


def test_the_built_in_table_unless_data_names_one(tmp_path, monkeypatch):
    # An aa.txt in the working directory, A 10 Da heavier, changes nothing; named, it is used.
    shipped = open(ormidex.DATA_FILE, "rb").read()
    heavier = shipped.replace(b"71.0788", b"81.0788", 1)
    assert heavier != shipped
    (tmp_path / "aa.txt").write_bytes(heavier)
    before = ormidex.analyze("A")["mol_weight"]
    monkeypatch.chdir(tmp_path)
    assert ormidex.analyze("A")["mol_weight"] == before
    assert ormidex.read_fasta(io.BytesIO(b">a\nA\n"))["mol_weight"].iloc[0] == before
    # ExPASy ProtParam's average masses: A 71.0788 and a water 18.01524.
    assert before == pytest.approx(89.09, abs=0.005)
    assert ormidex.analyze("A", data=tmp_path / "aa.txt")["mol_weight"] == pytest.approx(before + 10, abs=1e-9)
    summary = ormidex.report(io_path(tmp_path, b">a\nMKV\n"))
    assert summary["amino_acid_table"]["source"] == "built in"
    summary = ormidex.report(io_path(tmp_path, b">a\nMKV\n"), data=tmp_path / "aa.txt")
    assert summary["amino_acid_table"] == {"source": "file", "file": str(tmp_path / "aa.txt"),
                                           "sha256": hashlib.sha256(heavier).hexdigest()}


def io_path(folder, content):
    path = folder / "in.fa"
    path.write_bytes(content)
    return path
