"""Ormidex on Dask: the rows of many or large FASTA files as one ``dask.dataframe.DataFrame``.

>>> from dask.distributed import Client
>>> client = Client("tcp://scheduler:8786")          # or Client() for a local cluster
>>> import ormidex.dask
>>> frame = ormidex.dask.read_fasta("proteomes/*.fa.gz", statistics=["all"], include_path_column=True)
>>> frame.groupby(frame.length // 100).gravy.mean().compute()

Files are opened through fsspec, so paths may be local (``/data/*.fa``, ``file:///data/x.fa``)
or of any protocol fsspec has a file system for (``s3://``, ``gs://``, ``http://`` … once its
package is installed), with ``storage_options`` passed to it. Every worker must be able to open
them: a shared file system, or a remote store.
"""

import io
import os
import warnings
import zlib

import dask
import dask.dataframe as dd

import ormidex

__all__ = ["read_fasta", "features"]

GZIP_MAGIC = b"\x1f\x8b"


# ---------------------------------------------------------------------------------------------
# Where the partitions begin


def _is_record_start(text, i, before):
    """Whether ``text[i]`` begins a record: a '>' after a line end (LF or CR), or at the very
    start of the input (``before`` is None there, else the byte before ``text``)."""
    if text[i:i + 1] != b">":
        return False
    previous = text[i - 1:i] if i > 0 else before
    return previous is None or previous in (b"\n", b"\r")


def _first_record_start(text, before):
    """The first record start in ``text`` (``before`` as for _is_record_start), or -1."""
    if text[:1] == b">" and (before is None or before in (b"\n", b"\r")):
        return 0
    found = [i + 1 for i in (text.find(b"\n>"), text.find(b"\r>")) if i >= 0]
    return min(found) if found else -1


def _plain_cuts(f, size, blocksize):
    """Offsets where the parts of a plain file begin, each at a record start: 0, then the first
    record start at or after each multiple of ``blocksize``."""
    starts = [0]
    for offset in range(blocksize, size, blocksize):
        offset = max(offset, starts[-1] + 1)
        f.seek(offset - 1)
        before = f.read(1)
        position = offset
        found = -1
        while position < size:
            block = f.read(1 << 16)
            if not block:
                break
            at = _first_record_start(block, before)
            if at >= 0:
                found = position + at
                break
            before = block[-1:]
            position += len(block)
        if found < 0:
            break
        if found > starts[-1]:
            starts.append(found)
    return starts


def _bgzf_member_size(header):
    """The size of the BGZF member whose first bytes are ``header``, or None when they are no
    BGZF member header (gzip with an extra field holding the 'BC' subfield)."""
    if len(header) < 18 or header[:4] != b"\x1f\x8b\x08\x04":
        return None
    extra = int.from_bytes(header[10:12], "little")
    field = header[12:12 + extra]
    at = 0
    while at + 4 <= len(field):
        length = int.from_bytes(field[at + 2:at + 4], "little")
        if field[at:at + 2] == b"BC" and length == 2:
            return int.from_bytes(field[at + 4:at + 6], "little") + 1
        at += 4 + length
    return None


def _bgzf_members(f, size):
    """The offsets of every member of a BGZF file, or None when it is not BGZF throughout."""
    offsets = []
    position = 0
    while position < size:
        f.seek(position)
        member = _bgzf_member_size(f.read(64))
        if member is None or position + member > size:
            return None
        offsets.append(position)
        position += member
    return offsets


def _gzip_members_decoded(data):
    """The decoded bytes of ``data``, one or more whole gzip members."""
    out = []
    while data:
        decoder = zlib.decompressobj(31)
        out.append(decoder.decompress(data))
        if not decoder.eof:
            raise ormidex.OrmidexError("a BGZF member ends early")
        data = decoder.unused_data
    return b"".join(out)


# ---------------------------------------------------------------------------------------------
# The tasks


def _line_ends(data):
    # LF, CR LF and a lone CR each end a line; a text without CR needs one count.
    if b"\r" not in data:
        return data.count(b"\n")
    return data.count(b"\n") + data.count(b"\r") - data.count(b"\r\n")


def _with_path(frame, path_column, path, categories):
    if path_column:
        import pandas as pd

        frame[path_column] = pd.Categorical([path] * len(frame), categories=categories)
    return frame


def _options_for_task(options):
    return {**options, "dtype_backend": "numpy_nullable"}


def _read_file(fs, path, options, path_column, categories):
    from fsspec.implementations.local import LocalFileSystem

    task = _options_for_task(options)
    if isinstance(fs, LocalFileSystem):
        frame = ormidex.read_fasta(path, **task)  # BGZF and large plain files read in parts
    else:
        with fs.open(path, "rb") as f:
            frame = ormidex.read_fasta(f, **task)
    return _with_path(frame, path_column, path, categories)


def _range_text(fs, path, start, end):
    """The bytes of a plain file's part."""
    with fs.open(path, "rb") as f:
        f.seek(start)
        return f.read(end - start)


def _members_text(fs, path, offsets, first, last, size):
    """The decoded text of the records that begin in members ``first`` … ``last - 1`` of a BGZF
    file (their offsets in ``offsets``), the last one read on into the members after them."""
    ends = offsets[1:] + [size]
    with fs.open(path, "rb") as f:
        def decoded(k):
            f.seek(offsets[k])
            return _gzip_members_decoded(f.read(ends[k] - offsets[k]))

        before = None
        if first > 0:
            k = first - 1
            previous = decoded(k)
            while not previous and k > 0:  # an empty member: the byte before lies further back
                k -= 1
                previous = decoded(k)
            before = previous[-1:] or None
        f.seek(offsets[first])
        text = _gzip_members_decoded(f.read(ends[last - 1] - offsets[first]))
        start = _first_record_start(text, before) if first > 0 else 0
        if start < 0:
            return b""
        data = [text[start:]]
        tail_before = text[-1:] or before
        for k in range(last, len(offsets)):
            tail = decoded(k)
            at = _first_record_start(tail, tail_before) if tail else -1
            if at >= 0:
                data.append(tail[:at])
                break
            data.append(tail)
            tail_before = tail[-1:] or tail_before
    return b"".join(data)


_TEXTS = {"range": _range_text, "members": _members_text}


def _count_lines(kind, fs, path, where):
    """The line ends of a part: what the line numbers of the parts after it start from. A task
    of its own, cheap next to the counting, so that no part's rows wait in memory for it; a local
    file's part is counted where it lies, without its bytes in Python."""
    from fsspec.implementations.local import LocalFileSystem

    if kind == "range" and isinstance(fs, LocalFileSystem):
        return ormidex._core.line_ends(fs._strip_protocol(path), *where)
    return _line_ends(_TEXTS[kind](fs, path, *where))


def _part_source(kind, fs, path, where):
    """What the reader reads of a part: a local file's range straight from the file, else its text."""
    from fsspec.implementations.local import LocalFileSystem

    if kind == "range" and isinstance(fs, LocalFileSystem):
        return ormidex._FileRange(fs._strip_protocol(path), *where)
    return io.BytesIO(_TEXTS[kind](fs, path, *where))


def _read_part(kind, fs, path, where, options):
    """The rows of a part, their lines counted from the part's first; an OrmidexError that ends
    the reading is returned, for _placed to raise with the line in the file."""
    source = _part_source(kind, fs, path, where)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a part is never the whole file: no file-level notes
        try:
            return ormidex.read_fasta(source, **_options_for_task(options))
        except ormidex.OrmidexError as error:
            return error


def _placed(frame, lines_before, path, path_column, categories):
    """A part's rows with the line numbers of the whole file. A task of its own after the reading,
    so that the reading waits for no other part's line count (and the scheduler may put it on any
    worker); only the line column of a part with refused rows is changed."""
    if isinstance(frame, ormidex.OrmidexError):
        frame.path = path
        if frame.line is not None:
            frame.line += lines_before
        frame.args = (ormidex._where_text(path, frame.line, frame.column, frame.id, frame.reason),)
        raise frame
    if lines_before and "line" in frame.columns and frame["line"].notna().any():
        frame["line"] = frame["line"] + lines_before
    return _with_path(frame, path_column, path, categories)


def _add(*counts):
    return sum(counts)


# ---------------------------------------------------------------------------------------------


_PART = 64 * 2**20  # a task's part: long enough that a task's own costs are small next to its counting
_SMALLEST_PART = 8 * 2**20


def _task_slots():
    """The tasks that run at once: the threads of the workers of the current Dask client, else
    the cores of this machine (Dask's local schedulers)."""
    try:
        from distributed import default_client

        return max(1, sum(default_client().nthreads().values()))
    except (ImportError, ValueError):  # no distributed, or no client
        return os.cpu_count() or 1


def _auto_blocksize(size, slots):
    """Parts of about _PART bytes, as many as a multiple of the task slots (so that the last round
    of tasks keeps every slot busy), none smaller than _SMALLEST_PART unless the file is."""
    parts = -(-size // _PART)
    parts = -(-parts // slots) * slots
    parts = max(1, min(parts, size // _SMALLEST_PART))
    return -(-size // parts)


def read_fasta(urlpath, *, blocksize="auto", include_path_column=False, storage_options=None, **options):
    """:func:`ormidex.read_fasta` on many or large files as a lazy ``dask.dataframe.DataFrame``.

    ``urlpath``: a path, a URL (``file://``, ``s3://`` …), a glob pattern (``"data/*.fa.gz"``)
    or a list of them, opened through fsspec with ``storage_options``. Partitions: one per file;
    a plain file larger than ``blocksize`` bytes is cut into parts of about that size, each
    beginning at a record, and a BGZF file (``bgzip``'s output) into parts of whole members of
    about that many compressed bytes; other gzip files are one partition. ``blocksize="auto"``
    (the default) takes parts of about 64 MiB, a file's count of them rounded up to a multiple of
    the tasks that run at once (the current client's worker threads, else this machine's cores);
    ``blocksize=None`` keeps every file whole. Rows keep the line numbers of their whole file; the partitions are
    in file order, each with its own index from 0. ``include_path_column``: ``True`` adds a
    categorical column ``path`` naming each row's file, a text names that column.

    ``options`` are those of :func:`ormidex.read_fasta` (``statistics``, ``columns``,
    ``on_invalid``, ``three_letter`` …). ``threads`` is 1 by default: each task counts on one
    core and the scheduler spreads the tasks over the cores. The frame's dtypes are known
    before any file is read, so they are the nullable ones (``dtype_backend="numpy_nullable"``):
    the computed frame equals ``ormidex.read_fasta(path, dtype_backend="numpy_nullable", ...)``
    file by file; ``.astype(...)`` gives numpy dtypes where no value is missing.
    """
    from fsspec.core import get_fs_token_paths

    for name in ("index_col", "chunk_size"):
        if name in options:
            raise TypeError(f"ormidex.dask.read_fasta has no {name}= (use the frame's set_index or partitions)")
    backend = options.pop("dtype_backend", None)
    if backend not in (None, "numpy_nullable"):
        raise ValueError("ormidex.dask.read_fasta gives nullable dtypes (dtype_backend='numpy_nullable')")
    options.setdefault("threads", 1)
    auto = isinstance(blocksize, str) and blocksize == "auto"
    if not auto and blocksize is not None and int(blocksize) < 1:
        raise ValueError("blocksize must be at least 1, 'auto' or None")
    if include_path_column is True:
        path_column = "path"
    elif include_path_column:
        path_column = str(include_path_column)
    else:
        path_column = None

    fs, _, paths = get_fs_token_paths(urlpath, mode="rb", storage_options=storage_options)
    if not paths:
        raise FileNotFoundError(f"no file matches {urlpath!r}")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        meta = ormidex.read_fasta(io.BytesIO(b""), **_options_for_task(options))
    if path_column in meta.columns:
        raise ValueError(f"include_path_column: the frame has a column {path_column!r} already")
    meta = _with_path(meta, path_column, "", paths)

    slots = _task_slots() if auto else 1
    parts = []
    for path in paths:
        size = fs.size(path)
        if auto:
            blocksize = _auto_blocksize(size, slots)
        cuts = members = None
        if blocksize is not None and size > blocksize:
            with fs.open(path, "rb") as f:
                if f.read(2) == GZIP_MAGIC:
                    members = _bgzf_members(f, size)
                else:
                    cuts = _plain_cuts(f, size, int(blocksize))
        if members is not None:
            # Whole members of about blocksize compressed bytes each.
            firsts = [0]
            for k, offset in enumerate(members):
                if offset - members[firsts[-1]] >= blocksize:
                    firsts.append(k)
            if len(firsts) < 2:
                members = None
        if cuts is not None and len(cuts) < 2:
            cuts = None
        if cuts is None and members is None:
            parts.append(dask.delayed(_read_file)(fs, path, options, path_column, paths))
            continue
        if cuts is not None:
            kind, wheres = "range", list(zip(cuts, cuts[1:] + [size]))
        else:
            kind = "members"
            offsets = dask.delayed(members, traverse=False)  # one copy in the graph, not one per part
            wheres = [(offsets, first, last, size) for first, last in zip(firsts, firsts[1:] + [len(members)])]
        # The lines before each part: a running sum of the parts' own counts, in tasks of their own.
        lines = 0
        for where in wheres:
            rows = dask.delayed(_read_part)(kind, fs, path, where, options)
            parts.append(dask.delayed(_placed)(rows, lines, path, path_column, paths))
            lines = dask.delayed(_add)(lines, dask.delayed(_count_lines)(kind, fs, path, where))
    return dd.from_delayed(parts, meta=meta, verify_meta=False)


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


def _feature_cuts(path, blocksize):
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


def _local_paths(paths_or_glob):
    """The files of a path, a glob pattern or a list of them, in order."""
    import glob

    items = [paths_or_glob] if isinstance(paths_or_glob, (str, os.PathLike)) else list(paths_or_glob)
    paths = []
    for item in items:
        item = os.fspath(item)
        paths.extend(sorted(glob.glob(item)) if glob.has_magic(item) else [item])
    return paths


def features(paths_or_glob, sets=("aac",), *, blocksize=64 * 2**20, include_path_column=False, **options):
    """:func:`ormidex.features` on many files as a lazy ``dask.dataframe.DataFrame``: one
    partition per file, a plain file larger than ``blocksize`` cut into partitions at record
    starts, as :func:`read_fasta` does. ``include_path_column``: ``True`` adds a categorical
    column ``path`` naming each row's file, a text names that column (as :func:`read_fasta`).
    ``options`` are those of :func:`ormidex.features` (``lag``, ``lambda_``, ``threads`` …; not
    ``as_numpy``)."""
    if int(blocksize) < 1:
        raise ValueError("blocksize must be at least 1")
    if options.get("as_numpy"):
        raise ValueError("as_numpy: a Dask frame is made of DataFrames")
    path_column = "path" if include_path_column is True else str(include_path_column) if include_path_column \
        else None
    paths = _local_paths(paths_or_glob)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        meta = ormidex.features(io.BytesIO(b""), sets, **options)
    if path_column in meta.columns:
        raise ValueError(f"include_path_column: the frame has a column {path_column!r} already")
    meta = _with_path(meta, path_column, "", paths)
    parts = []
    for path in paths:
        cuts = _feature_cuts(path, int(blocksize))
        if cuts is None:
            parts.append(dask.delayed(_with_path)(dask.delayed(_features_file)(path, sets, options), path_column,
                                                  path, paths))
            continue
        line_ends = []
        for start, end in cuts:
            both = dask.delayed(_features_part, nout=2)(path, start, end, sets, options)
            shifted = dask.delayed(_shift_warning_lines)(both[0], *line_ends)
            parts.append(dask.delayed(_with_path)(shifted, path_column, path, paths))
            line_ends.append(both[1])
    return dd.from_delayed(parts, meta=meta, verify_meta=False)
