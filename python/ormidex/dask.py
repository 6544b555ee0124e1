"""Ormidex on Dask: the rows of many or large FASTA files as one ``dask.dataframe.DataFrame``.

>>> from dask.distributed import Client
>>> client = Client("tcp://scheduler:8786")          # or Client() for a local cluster
>>> import ormidex.dask
>>> frame = ormidex.dask.read_fasta("proteomes/*.fa.gz", statistics=["all"])
>>> frame.groupby(frame.length // 100).gravy.mean().compute()

Each partition is read by a worker, so the files must be at the same path on every worker (a
shared file system).
"""

import glob
import io
import os
import warnings

import dask
import dask.dataframe as dd
import pandas as pd

import ormidex

__all__ = ["read_fasta", "features"]

GZIP_MAGIC = b"\x1f\x8b"


def _paths(paths_or_glob):
    if isinstance(paths_or_glob, (str, os.PathLike)):
        pattern = os.fspath(paths_or_glob)
        paths = sorted(glob.glob(pattern)) if glob.has_magic(pattern) else [pattern]
    else:
        paths = [os.fspath(p) for p in paths_or_glob]
    if not paths:
        raise FileNotFoundError(f"no file matches {paths_or_glob!r}")
    return paths


def _record_start_after(f, offset, end):
    """The first record start (a '>' after a line end) at or after ``offset``; ``end`` if none."""
    if offset <= 0:
        return 0
    f.seek(offset - 1)
    carry = f.read(1)
    position = offset
    while position < end:
        block = f.read(1 << 16)
        if not block:
            return end
        text = carry + block
        found = [i for i in (text.find(b"\n>"), text.find(b"\r>")) if i >= 0]
        if found:
            return position - len(carry) + min(found) + 1
        carry = text[-1:]
        position += len(block)
    return end


def _cuts(path, blocksize):
    """Byte ranges of a plain file, each beginning at a record start; one range for gzip or a
    small file."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        if f.read(2) == GZIP_MAGIC or size <= blocksize:
            return None
        starts = [0]
        for offset in range(blocksize, size, blocksize):
            start = _record_start_after(f, max(offset, starts[-1] + 1), size)
            if start >= size:
                break
            if start > starts[-1]:
                starts.append(start)
    return list(zip(starts, starts[1:] + [size]))


def _read_file(path, options):
    return ormidex.read_fasta(path, **options)


def _line_ends(data):
    # LF, CR LF and a lone CR each end a line.
    return data.count(b"\n") + data.count(b"\r") - data.count(b"\r\n")


def _read_part(path, start, end, options):
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read(end - start)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a part is never the whole file: no file-level notes
        frame = ormidex.read_fasta(io.BytesIO(data), **options)
    return frame, _line_ends(data)


def _shift_lines(frame, *line_ends_before):
    offset = sum(line_ends_before)
    if offset and len(frame):
        frame = frame.copy()
        frame["line"] += offset
    return frame


def read_fasta(paths_or_glob, *, blocksize=64 * 2**20, **options):
    """:func:`ormidex.read_fasta` on many files as a lazy ``dask.dataframe.DataFrame``.

    ``paths_or_glob``: a path, a glob pattern (``"data/*.fa.gz"``) or a list of paths. One
    partition per file; a plain (not gzip) file larger than ``blocksize`` bytes is cut into
    partitions of about that size, each beginning at a record, and its rows keep the line numbers
    of the whole file. ``options`` are those of :func:`ormidex.read_fasta` (``statistics``,
    ``three_letter``, ``threads`` …). The partitions are in file order; each has its own index
    from 0.
    """
    if int(blocksize) < 1:
        raise ValueError("blocksize must be at least 1")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        meta = ormidex.read_fasta(io.BytesIO(b""), **options)
    parts = []
    for path in _paths(paths_or_glob):
        cuts = _cuts(path, int(blocksize))
        if cuts is None:
            parts.append(dask.delayed(_read_file)(path, options))
            continue
        line_ends = []
        for start, end in cuts:
            both = dask.delayed(_read_part, nout=2)(path, start, end, options)
            parts.append(dask.delayed(_shift_lines)(both[0], *line_ends))
            line_ends.append(both[1])
    return dd.from_delayed(parts, meta=meta, verify_meta=False)


def _features_file(path, sets, options):
    return ormidex.features(path, sets, **options)


def _features_part(path, start, end, sets, options):
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read(end - start)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a part is never the whole file: no file-level notes
        frame = ormidex.features(io.BytesIO(data), sets, **options)
    return frame, _line_ends(data)


def _shift_warning_lines(frame, *line_ends_before):
    # A refused record's warning names its line in the part: in the file, it is further on.
    offset = sum(line_ends_before)
    if offset and len(frame):
        import re

        frame = frame.copy()
        frame["warning"] = [re.sub(r"\(line (\d+)", lambda m: f"(line {int(m.group(1)) + offset}", w)
                            for w in frame["warning"]]
    return frame


def features(paths_or_glob, sets=("aac",), *, blocksize=64 * 2**20, **options):
    """:func:`ormidex.features` on many files as a lazy ``dask.dataframe.DataFrame``: one
    partition per file, a plain file larger than ``blocksize`` cut into partitions at record
    starts, as :func:`read_fasta` does. ``options`` are those of :func:`ormidex.features`
    (``lag``, ``lambda_``, ``threads`` …; not ``as_numpy``)."""
    if int(blocksize) < 1:
        raise ValueError("blocksize must be at least 1")
    if options.get("as_numpy"):
        raise ValueError("as_numpy: a Dask frame is made of DataFrames")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        meta = ormidex.features(io.BytesIO(b""), sets, **options)
    parts = []
    for path in _paths(paths_or_glob):
        cuts = _cuts(path, int(blocksize))
        if cuts is None:
            parts.append(dask.delayed(_features_file)(path, sets, options))
            continue
        line_ends = []
        for start, end in cuts:
            both = dask.delayed(_features_part, nout=2)(path, start, end, sets, options)
            parts.append(dask.delayed(_shift_warning_lines)(both[0], *line_ends))
            line_ends.append(both[1])
    return dd.from_delayed(parts, meta=meta, verify_meta=False)
