"""The Python readers on the hostile inputs of tests/hostile (the command line's table), and the
report's outputs that must never be removed."""
import os
import stat
import sys
import warnings

import numpy as np
import pytest

import ormidex
from conftest import SOURCE

sys.path.insert(0, os.path.join(SOURCE, "tests", "hostile"))
import hostile_inputs  # noqa: E402

DATA = os.path.join(SOURCE, "aa.txt")
CASES = [c for c in hostile_inputs.INPUTS if not (c.name == "unreadable" and os.geteuid() == 0)]


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_read_fasta_and_report_on_hostile_inputs(case, tmp_path):
    status, records, message = case.rows
    path = case.make(str(tmp_path))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        if case.python is not None:
            with pytest.raises(case.python):
                ormidex.read_fasta(path, statistics="number", data=DATA)
        else:
            frame = ormidex.read_fasta(path, statistics="number", data=DATA)
            if records is not None:
                assert len(frame) == records
    if status == 0 and message:
        assert any(message in str(w.message) for w in caught), [str(w.message) for w in caught]
    if case.python is None and case.name != "a FIFO" and case.report[0] == 0:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            summary = ormidex.report(path, data=DATA, max_identical=1000)
        assert summary["all"]["records"]["read"] == case.report[1]


def test_a_fifo_is_read_once_by_the_readers(tmp_path):
    path = hostile_inputs.fifo(str(tmp_path))
    assert list(ormidex.read_fasta(path, data=DATA)["id"]) == ["a", "b"]
    path = hostile_inputs.fifo(str(tmp_path))
    assert ormidex.report(path, data=DATA)["all"]["records"]["read"] == 2


def test_threads_are_bounded_as_the_command_line_bounds_them(tmp_path):
    path = tmp_path / "in.fa"
    path.write_bytes(hostile_inputs.RECORD)
    for threads in (-1, 65, 3000):
        with pytest.raises(ValueError, match="threads"):
            ormidex.read_fasta(path, threads=threads, data=DATA)
        with pytest.raises(ValueError, match="threads"):
            ormidex.report(path, threads=threads, data=DATA)


def test_numeric_arguments_are_numbers_in_range(tmp_path):
    """As the command line refuses --sec-pka nan or --window 3.5: NaN and infinities are out of
    range (where NaN once meant "none", or a negative weight "the default"), and a float, a text or
    a bool is no whole number (int() would round it or read it)."""
    path = tmp_path / "in.fa"
    path.write_bytes(hostile_inputs.RECORD)
    protein = "MKVLAGHWYR" * 10
    numbers = {
        "sec_pka": lambda v: ormidex.read_fasta(path, statistics="properties", sec_pka=v, data=DATA),
        "weight": lambda v: ormidex.features([protein], sets="paac", weight=v, data=DATA),
        "ph": lambda v: ormidex.analyze(protein, ph=[v]),
        "edge": lambda v: ormidex.profile(protein, edge=v),
    }
    for name, call in numbers.items():
        for value, error in ((float("nan"), ValueError), (float("inf"), ValueError), (float("-inf"), ValueError),
                             ("7", TypeError), (True, TypeError), (None if name == "ph" else [], TypeError)):
            with pytest.raises(error, match=name):
                call(value)
    wholes = {
        "threads": lambda v: ormidex.read_fasta(path, threads=v, data=DATA),
        "hmoment_window": lambda v: ormidex.read_fasta(path, statistics="peptide", hmoment_window=v, data=DATA),
        "chunk_size": lambda v: list(ormidex.iter_fasta(path, chunk_size=v, data=DATA)),
        "window": lambda v: ormidex.profile(protein, window=v),
        "max_identical": lambda v: ormidex.report(path, max_identical=v, data=DATA),
        "lag": lambda v: ormidex.features([protein], sets="moran", lag=v, data=DATA),
        "gap": lambda v: ormidex.features([protein], sets="cksaap", gap=v, data=DATA),
        "lambda": lambda v: ormidex.features([protein], sets="paac", lambda_=v, data=DATA),
    }
    for name, call in wholes.items():
        # profile()'s window=None is its kind's own default window
        for value in (3.0, 3.5, float("nan"), "3", True) + (() if name == "window" else (None,)):
            with pytest.raises(TypeError, match=name):
                call(value)
        call(3)  # an int, numpy's too
        call(np.int64(3))


@pytest.mark.skipif(os.geteuid() != 0, reason="mknod needs root")
def test_report_never_removes_a_device_or_a_link_to_one(tmp_path):
    source = tmp_path / "in.fa"
    source.write_bytes(hostile_inputs.RECORD)
    full = tmp_path / "full"
    os.mknod(full, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    link = tmp_path / "link"
    os.symlink(full, link)
    for output in (full, link):
        for where in ({"html": output}, {"json": output}):
            with pytest.raises(ValueError, match="No space left on device"):
                ormidex.report(source, data=DATA, **where)
            assert stat.S_ISCHR(os.stat(full).st_mode)
            assert os.path.islink(link)
    assert sorted(os.listdir(tmp_path)) == ["full", "in.fa", "link"]


def test_a_report_over_its_own_input_is_refused(tmp_path):
    source = tmp_path / "in.fa"
    source.write_bytes(hostile_inputs.RECORD)
    background = tmp_path / "bg.fa"
    background.write_bytes(hostile_inputs.RECORD)
    for kwargs in ({"html": source}, {"html": background, "background": background},
                   {"html": tmp_path / "x.html", "json": tmp_path / "x.html"}):
        with pytest.raises(ValueError, match="also an input|two outputs"):
            ormidex.report(source, data=DATA, **kwargs)
    assert background.read_bytes() == hostile_inputs.RECORD
