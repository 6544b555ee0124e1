"""Ormidex for Python: the amino-acid statistics of ``ormidex-stats`` and of the Ormidex window.

Every column of ``ormidex-stats`` comes from the same C++ code, with numbers as numbers:

>>> import ormidex
>>> ormidex.analyze("MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG")["pi"]
6.56...
>>> frame = ormidex.read_fasta("proteome.fa.gz", statistics=["all"])
>>> frame = ormidex.from_sequences({"ubiquitin": "MQIFVKTLTGK..."}, columns=["id", "length", "pi"])

numpy and pandas are imported when an array or a frame is first made, so that ``import
ormidex`` stays quick for scripts that only call :func:`analyze`.
"""

import glob as _glob
import math
import numbers
import os
import re
import threading
import warnings
from collections.abc import Mapping

from . import _core

__all__ = [
    "OrmidexError",
    "InvalidResidueError",
    "analyze",
    "from_sequences",
    "read_fasta",
    "iter_fasta",
    "profile",
    "titration",
    "report",
    "DATA_FILE",
    "__version__",
]

#: The project's version, as ``ormidex-stats --version`` gives it.
__version__ = _core.version

#: The amino-acid table shipped with the package (the same ``aa.txt`` as the program's).
DATA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aa.txt")


class OrmidexError(ValueError):
    """An input that Ormidex could not read, or a record it refused. ``path`` names the input
    (None for sequences in memory), ``line`` and ``column`` the place in it (1-based; None when
    unknown), ``id`` the record's id (or its description when it has no id; None when the error
    concerns no record)."""

    def __init__(self, message, *, path=None, line=None, column=None, id=None, reason=None):
        super().__init__(message)
        #: The message without the place and the id.
        self.reason = message if reason is None else reason
        self.path = path
        self.line = line
        self.column = column
        self.id = id


class InvalidResidueError(OrmidexError):
    """A residue code that Ormidex refuses. ``str(error)`` is the window's message, e.g.
    ``Invalid IUP/IUPAC code "B" at position 3!``; ``position`` is the code's 1-based position in
    the sequence once the header, blanks and line breaks are taken out (0 when the error has none,
    as for a 3-letter sequence whose length is no multiple of 3, or when it comes from a file:
    then ``line`` and ``column`` tell where)."""

    def __init__(self, message, position=0, **where):
        super().__init__(message, **where)
        self.position = position


# ---------------------------------------------------------------------------------------------
# Text in


def _is_seq_record(value):
    # Biopython's SeqRecord, or anything shaped like it; Biopython itself is not imported.
    return hasattr(value, "seq") and hasattr(value, "id") and not isinstance(value, (str, bytes))


def _is_bio_seq(value):
    return type(value).__module__.startswith("Bio.") and hasattr(value, "translate")


def _record_header(record):
    """The header line Biopython's FASTA writer gives a SeqRecord: its description when that
    begins with its id, else the id and the description."""
    rid = str(record.id) if record.id is not None else ""
    description = getattr(record, "description", "") or ""
    if description == "<unknown description>":
        description = ""
    if description and description.split(None, 1)[0] == rid:
        return description
    return f"{rid} {description}" if description and rid else (rid or description)


def _sequence_text(value, what):
    """The residue text of one sequence: str, bytes, a Bio.Seq.Seq or a SeqRecord's ``.seq``.
    Anything else is a TypeError naming its type."""
    if isinstance(value, str):
        return value
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value).decode("utf-8", "replace")
    if _is_bio_seq(value):
        return str(value)
    raise TypeError(f"{what} must be text (str, bytes, a Bio.Seq.Seq or a SeqRecord), not {type(value).__name__}")


def _line_breaks(text):
    # CR LF and a lone CR are line breaks as LF is, as in FASTA files.
    return text.replace("\r\n", "\n").replace("\r", "\n") if "\r" in text else text


def _text(sequence, what="sequence"):
    if _is_seq_record(sequence):
        return f">{_line_breaks(_record_header(sequence))}\n{_line_breaks(_sequence_text(sequence.seq, what))}"
    return _line_breaks(_sequence_text(sequence, what))


def _whole(value, name):
    """An integer option: int() would round 3.5 and read "3" and True without a word."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    return int(value)


def _number(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    return float(value)


def _real(value, name, low, high):
    """A number option, as the command line reads it: NaN and infinities are out of range too."""
    value = _number(value, name)
    if not (math.isfinite(value) and low <= value <= high):
        raise ValueError(f'{name}: "{value}" is not a number from {low:g} to {high:g}')
    return value


def _phs(ph):
    if isinstance(ph, numbers.Real) or hasattr(ph, "__float__") and not hasattr(ph, "__len__"):
        ph = [ph]
    return [_number(x, "ph") for x in ph]  # the core says which pH is out of range


def _data_file(data):
    # None: the table built into the module (DATA_FILE is a copy of it, for reading).
    return os.fspath(data) if data is not None else ""


def _names(value, option):
    if isinstance(value, str):
        value = value.split(",") if value else []
    names = [str(s) for s in value]
    if not names or any(not n for n in names):
        raise ValueError(f"{option}: give at least one name, and no empty one")
    return ",".join(names)


_MAX_THREADS = 64  # as ormidex-stats -j


def _threads(threads):
    """The command line's -j: 0 (one per CPU this process may use) or 1 to 64, checked as the
    command line checks it."""
    threads = _whole(threads, "threads")
    if threads != 0:
        _core.check_threads(threads)
    return threads


def _scale_file(path, name):
    """A scale file's path for the core, which reads it: "" for none."""
    if path is None:
        return ""
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"{name} must be a str or os.PathLike path, not {type(path).__name__}")
    path = os.fspath(path)
    if not isinstance(path, str):
        raise TypeError(f"{name} must be a text path, not {type(path).__name__}")
    if path == "":
        raise ValueError(f"{name}: an empty path")
    return path


def _row_options(statistics=("number",), columns=None, percent=False, three_letter=False, lowercase=False,
                 threads=0, data=None, residues="extended", pk_set="Bjellqvist", ph=(7.0,), gravy_scale=None,
                 on_invalid="report", file_column=False, hmoment_window=11, sec_pka=None, gravy_normalise=False,
                 gravy_scale_file=None):
    options = _core.RowOptions()
    if columns is not None:
        options.columns = _names(columns, "columns")
        if len(set(options.columns.split(","))) != len(options.columns.split(",")):
            raise ValueError(f"columns: a column is named twice in {options.columns!r}")
    options.statistics = _names(statistics, "statistics")
    options.percent = bool(percent)
    options.three_letter = bool(three_letter)
    options.lowercase = bool(lowercase)
    options.threads = _threads(threads)
    options.data = _data_file(data)
    options.residues = str(residues)
    options.pk_set = str(pk_set)
    options.ph = _phs(ph)
    options.gravy_scale = "" if gravy_scale is None else str(gravy_scale)
    options.gravy_normalise = bool(gravy_normalise)
    options.gravy_scale_file = _scale_file(gravy_scale_file, "gravy_scale_file")
    if on_invalid not in ("report", "skip", "fail"):
        raise ValueError(f"on_invalid must be 'report', 'skip' or 'fail', not {on_invalid!r}")
    options.on_invalid = on_invalid
    options.file_column = bool(file_column)
    options.hmoment_window = _whole(hmoment_window, "hmoment_window")
    if sec_pka is not None:  # the core takes NaN for none
        options.sec_pka = _real(sec_pka, "sec_pka", 0, 14)
    return options


# ---------------------------------------------------------------------------------------------
# Frames out


def _frame(columns, rows, nullable):
    """The columns of ``_core`` as a DataFrame, by the dtype rule of :func:`read_fasta`.
    ``line`` and ``column`` are always Int64: they are empty for every counted record."""
    import numpy as np
    import pandas as pd

    data = {}
    for name, kind, values, missing in columns:
        # missing is None where no value of the column is missing.
        some_missing = missing is not None and bool(missing.any())
        if missing is None and (nullable or name in ("line", "column")) and kind != "text":
            missing = np.zeros(len(values), dtype=bool)
        if kind == "text":
            data[name] = pd.array(values, dtype="string") if nullable else values
        elif kind == "integer":
            if nullable or some_missing or name in ("line", "column"):
                data[name] = pd.arrays.IntegerArray(values, missing)
            else:
                data[name] = values
        elif kind == "boolean":
            data[name] = pd.arrays.BooleanArray(values, missing) if nullable or some_missing else values
        elif nullable:
            data[name] = pd.arrays.FloatingArray(values, missing)
        else:
            if some_missing:
                values[missing] = np.nan
            data[name] = values
    return pd.DataFrame(data, index=pd.RangeIndex(rows), copy=False)


def _nullable(dtype_backend):
    if dtype_backend in (None, "numpy"):
        return False
    if dtype_backend == "numpy_nullable":
        return True
    raise ValueError(f"dtype_backend must be None or 'numpy_nullable', not {dtype_backend!r}")


def _finish(frame, index_col):
    if index_col is None or index_col is False:
        return frame
    return frame.set_index(index_col)


# ---------------------------------------------------------------------------------------------
# Messages in, exceptions out
#
# A run's messages come as data (input, line, column, id, text) where the engine hands them so,
# else as lines "PATH[:LINE[:COLUMN]]: [ID: ]TEXT" cut into those fields here; either way they are
# raised or warned from here, in one place, with the fields as attributes.

_PLACE = re.compile(r"^(\d+)(?::(\d+))?: (.*)$", re.S)


def _message_fields(line, paths):
    """(path, line, column, id, text) of one message line; the path as the caller named it."""
    line = line.removeprefix("ormidex-stats: ")
    for path, name in sorted(paths.items(), key=lambda item: -len(item[0])):
        for shown in (path, "standard input" if path == "-" else None):
            if shown and line.startswith(shown + ":"):
                rest = line[len(shown) + 1:].lstrip(" ")
                place = _PLACE.match(rest)
                if not place:
                    return name, None, None, None, rest
                number, column, text = place.groups()
                record = None
                if ": " in text:
                    record, text = text.split(": ", 1)
                return name, int(number), int(column) if column else None, record, text
    return None, None, None, None, line


def _where_text(path, line, column, record, text):
    place = ":".join(str(p) for p in (path, line, column) if p is not None)
    return ": ".join(p for p in (place, record, text) if p)


def _structured_fields(messages, paths):
    """The fields of a run's messages given as data ([{input, line, column, id, text}], 0 and ""
    where a part is missing), the input named as the caller named it."""
    named = {**paths, **{("standard input" if p == "-" else p): n for p, n in paths.items()}}
    return [(named.get(m["input"], m["input"]) or None, m["line"] or None, m["column"] or None, m["id"] or None,
             m["text"]) for m in messages]


def _raise_or_warn(status, messages, paths, structured=None):
    if structured is not None:
        fields = _structured_fields(structured, paths)
    else:
        fields = [_message_fields(line, paths) for line in messages.splitlines() if line]
    # The count of refused records is in the rows themselves.
    fields = [f for f in fields if " records have an invalid code" not in f[4]]
    if status == 1 and fields and fields[-1][1] is not None:  # on_invalid="fail"
        path, line, column, record, text = fields[-1]
        raise InvalidResidueError(_where_text(*fields[-1]), path=path, line=line, column=column, id=record,
                                  reason=text)
    if status == 2:
        if not fields:
            raise OrmidexError("the input cannot be read")
        path, line, column, record, text = fields[0]
        raise OrmidexError("; ".join(_where_text(*f) for f in fields), path=path, line=line, column=column,
                           id=record, reason=text if len(fields) == 1 else None)
    for f in fields:
        warnings.warn(_where_text(*f), stacklevel=4)


# ---------------------------------------------------------------------------------------------
# Inputs


class _Feeder:
    """Streams a binary file object into a pipe that the reader takes as a path."""

    def __init__(self, source):
        self.source = source
        self.error = None
        self.read_end, self.write_end = os.pipe()
        self.path = f"/dev/fd/{self.read_end}"
        self.thread = threading.Thread(target=self._run, name="ormidex-feeder", daemon=True)
        self.thread.start()

    def _run(self):
        try:
            while True:
                chunk = self.source.read(1 << 20)
                if not chunk:
                    break
                if not isinstance(chunk, (bytes, bytearray, memoryview)):
                    raise TypeError("read_fasta needs a binary file object (open the file with 'rb')")
                view = memoryview(chunk)
                while view:
                    view = view[os.write(self.write_end, view):]
        except (BrokenPipeError, OSError) as error:
            if not isinstance(error, BrokenPipeError):
                self.error = error
        except BaseException as error:  # handed to the reading thread
            self.error = error
        finally:
            os.close(self.write_end)

    def close(self):
        os.close(self.read_end)
        self.thread.join()
        if self.error is not None:
            raise self.error


def _open_path(path):
    """The usual Python errors for a missing or unreadable file or a folder, without reading it.
    A FIFO or a device is opened here, once, and returned as a file object to be fed to the
    reader (opened again by name, a FIFO would wait for another writer); None for the others."""
    if path == "-":
        return None
    import stat

    info = os.stat(path)
    if stat.S_ISDIR(info.st_mode):
        raise IsADirectoryError(21, "Is a directory", path)
    if not os.access(path, os.R_OK):
        raise PermissionError(13, "Permission denied", path)
    if stat.S_ISFIFO(info.st_mode) or stat.S_ISCHR(info.st_mode):
        return open(path, "rb", buffering=0)
    return None


def _inputs(source):
    """The inputs of ``source`` as a list of paths or file objects, and whether they are several
    (then the rows get a ``file`` column)."""
    if hasattr(source, "read"):
        return [source], False
    if isinstance(source, (str, bytes, os.PathLike)):
        path = os.fsdecode(source)
        if path != "-" and not os.path.lexists(path) and _glob.has_magic(path):
            paths = sorted(_glob.glob(path))
            if not paths:
                raise FileNotFoundError(2, "No file matches the pattern", path)
            return paths, len(paths) > 1
        return [path], False
    try:
        items = list(source)
    except TypeError:
        raise TypeError(f"read_fasta takes a path, a file object or a list of them, not {type(source).__name__}") \
            from None
    if not items:
        raise ValueError("read_fasta: give at least one input")
    inputs = []
    for item in items:
        if hasattr(item, "read"):
            inputs.append(item)
        elif isinstance(item, (str, bytes, os.PathLike)):
            inputs.append(os.fsdecode(item))
        else:
            raise TypeError(f"read_fasta: an input must be a path or a file object, not {type(item).__name__}")
    return inputs, len(inputs) > 1


def _rows(source, options, chunk_size, nullable):
    inputs, several = _inputs(source)
    options.file_column = several
    feeders = []
    opened = []  # FIFOs and devices, opened here
    paths = {}  # what the reader is given → what the caller named

    def close_inputs():
        for feeder in feeders:
            feeder.close()
        for f in opened:
            f.close()

    try:
        given = []
        for item in inputs:
            name = getattr(item, "name", "file object")
            if not hasattr(item, "read"):
                name = item
                item = _open_path(item)
                if item is None:
                    given.append(name)
                    paths[name] = name
                    continue
                opened.append(item)
            feeder = _Feeder(item)
            feeders.append(feeder)
            given.append(feeder.path)
            paths[feeder.path] = str(name)
        rows = _core.FastaRows(given, options)
    except BaseException:
        close_inputs()
        raise
    try:
        first = True
        while True:
            columns, count = rows.next(chunk_size)
            if count == 0 and not first:
                break
            frame = _frame(columns, count, nullable)
            if feeders and "file" in frame.columns and count:
                frame["file"] = frame["file"].map(lambda p: paths.get(p, p)).astype(frame["file"].dtype)
            yield frame
            first = False
            if count == 0:
                break
    finally:
        rows.close()
        close_inputs()
    status, messages = rows.outcome()
    # The messages as data where the engine gives them so, else read from its lines.
    structured = rows.messages() if hasattr(rows, "messages") else None
    _raise_or_warn(status, messages, paths, structured)


def read_fasta(path_or_file, *, statistics=("number",), columns=None, on_invalid="report", index_col=None,
               residues="extended", pk_set="Bjellqvist", ph=(7.0,), gravy_scale=None, three_letter=False,
               lowercase=False, percent=False, threads=0, data=None, dtype_backend=None, chunk_size=None,
               hmoment_window=11, sec_pka=None, gravy_normalise=False, gravy_scale_file=None):
    """The rows of ``ormidex-stats`` for FASTA input, as a :class:`pandas.DataFrame`.

    ``path_or_file``: a path or :class:`pathlib.Path` (plain or gzip-compressed, known by its
    content; ``"-"`` is standard input), a binary file object (``open(..., "rb")``,
    ``gzip.open(...)``, ``io.BytesIO``), a glob pattern (``"proteomes/*.fa.gz"``, in sorted order)
    or a list of any of these. With several inputs the frame has a first column ``file`` naming
    each row's input.

    The options are those of ``ormidex-stats``, named alike: ``statistics`` (``--statistics``:
    ``"number"``, ``"structure"``, …, ``"properties"`` or ``"all"``, a list or a comma-separated
    text), ``columns`` (``--columns``: only these columns, in this order, e.g. ``["id",
    "length", "pi"]``; they bring their statistics with them), ``on_invalid`` (``"report"``: a
    row with the message, ``"skip"``, or ``"fail"``: raise :class:`InvalidResidueError`),
    ``residues`` (``"extended"``, the default: also U, O, B, Z, J, X and a final ``*``; or
    ``"standard"``), ``pk_set``, ``ph`` and ``gravy_scale`` or ``gravy_scale_file`` (a scale of one's own, as
    ``ormidex-stats --gravy-scale-file`` reads it; the last three need the properties),
    ``hmoment_window`` (the peptide statistic's ``--hmoment-window``), ``sec_pka`` (``--sec-pka``),
    ``three_letter``, ``lowercase``, ``percent`` (class columns as percentages of the residues),
    ``threads`` (``-j``: a large plain or BGZF file counted in parts; 0, one per core, at most
    8). ``data`` is another amino-acid table file. The GIL is released while the input is read,
    and Ctrl-C stops the reading with ``KeyboardInterrupt``.

    Columns and their order are the command line's: ``id``, ``description`` (str), ``length``
    and the counts (int64), ``mol_weight`` and the other measures (float64, not rounded),
    ``formula`` (str), ``unstable`` (bool), and ``error``, ``line``, ``column``: a refused record
    has the window's message there, the place of the code in the input (Int64, nullable: empty
    for counted records), and empty values elsewhere. **The dtype rule:** an integer or flag
    column is plain numpy int64 or bool unless one of its values is empty, and then pandas'
    nullable ``Int64`` or ``boolean`` (``<NA>`` there); a float column is float64, NaN where
    empty. Values are empty in a refused record's row, and in a few counted ones (``unstable``
    of a protein without dipeptides, ``atoms`` with ambiguity codes). So when nothing was
    refused the counts are int64 and ``frame[["A", "C"]].to_numpy()`` is a numeric array;
    ``on_invalid="skip"`` keeps refused rows out. ``dtype_backend="numpy_nullable"`` gives
    nullable dtypes always (``Int64``, ``Float64``, ``boolean``, ``string``).

    ``index_col``: a column (or list of columns) to use as the index, e.g. ``"id"``.
    ``chunk_size``: return an iterator of frames of at most that many rows instead (see
    :func:`iter_fasta`). An input that cannot be read (binary, broken gzip) raises
    :class:`OrmidexError` with ``.path`` (and ``.line`` and ``.id`` when a record was cut);
    a missing file ``FileNotFoundError``; an input without records gives an empty frame and a
    warning.
    """
    if chunk_size is not None:
        return iter_fasta(path_or_file, statistics=statistics, columns=columns, on_invalid=on_invalid,
                          index_col=index_col, residues=residues, pk_set=pk_set, ph=ph, gravy_scale=gravy_scale,
                          three_letter=three_letter, lowercase=lowercase, percent=percent, threads=threads,
                          data=data, dtype_backend=dtype_backend, chunk_size=chunk_size,
                          hmoment_window=hmoment_window, sec_pka=sec_pka, gravy_normalise=gravy_normalise,
                          gravy_scale_file=gravy_scale_file)
    options = _row_options(statistics, columns, percent, three_letter, lowercase, threads, data, residues, pk_set,
                           ph, gravy_scale, on_invalid, hmoment_window=hmoment_window, sec_pka=sec_pka,
                           gravy_normalise=gravy_normalise, gravy_scale_file=gravy_scale_file)
    frames = list(_rows(path_or_file, options, 0, _nullable(dtype_backend)))
    return _finish(frames[0], index_col)


def iter_fasta(path_or_file, *, statistics=("number",), columns=None, on_invalid="report", index_col=None,
               residues="extended", pk_set="Bjellqvist", ph=(7.0,), gravy_scale=None, three_letter=False,
               lowercase=False, percent=False, threads=0, data=None, dtype_backend=None, chunk_size=100_000,
               hmoment_window=11, sec_pka=None, gravy_normalise=False, gravy_scale_file=None):
    """:func:`read_fasta` in DataFrames of at most ``chunk_size`` rows, for inputs larger than
    memory: memory stays bounded by a chunk and the rows read ahead of it. The index runs on
    over the chunks. The dtype rule holds for each chunk on its own (give
    ``dtype_backend="numpy_nullable"`` or ``on_invalid="skip"`` for the same dtypes in every
    chunk). Closing the generator early stops the reading."""
    import pandas as pd

    if _whole(chunk_size, "chunk_size") < 1:
        raise ValueError("chunk_size must be at least 1")
    options = _row_options(statistics, columns, percent, three_letter, lowercase, threads, data, residues, pk_set,
                           ph, gravy_scale, on_invalid, hmoment_window=hmoment_window, sec_pka=sec_pka,
                           gravy_normalise=gravy_normalise, gravy_scale_file=gravy_scale_file)
    nullable = _nullable(dtype_backend)

    def chunks():
        start = 0
        for frame in _rows(path_or_file, options, int(chunk_size), nullable):
            frame.index = pd.RangeIndex(start, start + len(frame))
            start += len(frame)
            yield _finish(frame, index_col)

    return chunks()


def from_sequences(sequences, ids=None, *, statistics=("number",), columns=None, on_invalid="report",
                   index_col=None, residues="extended", pk_set="Bjellqvist", ph=(7.0,), gravy_scale=None,
                   three_letter=False, lowercase=False, percent=False, threads=0, data=None, dtype_backend=None,
                   hmoment_window=11, sec_pka=None, gravy_normalise=False, gravy_scale_file=None):
    """The rows of :func:`read_fasta` for sequences already in memory.

    ``sequences``: an iterable of sequences (str, bytes or ``Bio.Seq.Seq``) or of Biopython
    ``SeqRecord`` objects (their ``.id``, ``.description`` and ``.seq``, the header as
    Biopython's FASTA writer makes it); a ``dict`` of id to sequence; or a ``pandas.Series`` of
    sequences, whose index becomes the frame's index and, as text, the ids. ``ids``: the
    header of each record instead (its id, then after a blank its description); records of
    plain sequences without ``ids`` have an empty id.

    The frame equals ``read_fasta`` of a FASTA file of the same records, each a header line and
    then its sequence (so ``line`` counts lines of that file), with the same options and dtype
    rule; it is computed in C++ on several threads with the GIL released. A record refused with
    ``on_invalid="fail"`` raises :class:`InvalidResidueError` with its ``.line``, ``.column``
    and ``.id``. Anything that is not a sequence is a ``TypeError`` naming its type.
    """
    import pandas as pd

    options = _row_options(statistics, columns, percent, three_letter, lowercase, threads, data, residues, pk_set,
                           ph, gravy_scale, on_invalid, hmoment_window=hmoment_window, sec_pka=sec_pka,
                           gravy_normalise=gravy_normalise, gravy_scale_file=gravy_scale_file)
    index = None
    if isinstance(sequences, pd.Series):
        index = sequences.index
        items = list(sequences.array)
        default_ids = [str(i) for i in index]
    elif isinstance(sequences, Mapping):
        default_ids = [str(k) for k in sequences.keys()]
        items = list(sequences.values())
    elif isinstance(sequences, (str, bytes)) or _is_seq_record(sequences) or _is_bio_seq(sequences):
        raise TypeError("from_sequences takes several sequences (a list, a dict, a Series); for one, give [sequence]")
    else:
        try:
            items = list(sequences)
        except TypeError:
            raise TypeError(f"from_sequences takes an iterable of sequences, not {type(sequences).__name__}") from None
        default_ids = None
    if all(type(item) is str for item in items):  # the usual case, without a call per item
        bodies = items
        headers = default_ids if default_ids is not None else [""] * len(items)
        items = ()
    else:
        headers, bodies = [], []
    for k, item in enumerate(items):
        if _is_seq_record(item):
            headers.append(_record_header(item))
            bodies.append(_sequence_text(item.seq, f"sequence {k}"))
        else:
            headers.append(default_ids[k] if default_ids is not None else "")
            bodies.append(_sequence_text(item, f"sequence {k}"))
    if ids is not None:
        ids = list(ids)
        if len(ids) != len(bodies):
            raise ValueError(f"from_sequences: {len(ids)} ids for {len(bodies)} sequences")
        headers = ["" if i is None else str(i) for i in ids]
    for k, header in enumerate(headers):
        if "\n" in header or "\r" in header:
            raise ValueError(f"from_sequences: the id of sequence {k} holds a line break")
    columns_out, count, records, failed = _core.sequence_rows(headers, bodies, options)
    if failed is not None:
        record, line, column, rid, message = failed
        raise InvalidResidueError(_where_text(None, line, column, rid, message), path=None, line=line,
                                  column=column or None, id=rid, reason=message)
    frame = _frame(columns_out, count, _nullable(dtype_backend))
    if index is not None:
        frame.index = index.take(records)
    return _finish(frame, index_col)


# ---------------------------------------------------------------------------------------------
# One protein


def analyze(sequence, *, residues="extended", pk_set="Bjellqvist", ph=(7.0,), three_letter=False,
            lowercase=False, data=None):
    """Every value ``ormidex-stats --statistics all`` gives for one protein, as a dict keyed by
    the command line's column names (``length``, ``mol_weight``, ``A`` … ``Y``, the class
    counts, ``pi``, ``gravy``, ``instability_index`` …), numbers as ``int`` or ``float``.

    ``sequence`` is what the window's text field takes: residue codes, or one FASTA record
    (``>name`` on the first line, then ``id`` and ``description`` come from it); or a Biopython
    ``Seq`` or ``SeqRecord`` (its id and description then come with it). Blanks and line breaks
    (LF, CR LF, CR) are ignored. ``three_letter`` reads 3-letter codes (``AlaGlyTyr``),
    ``lowercase`` allows lowercase 1-letter codes. A refused code raises
    :class:`InvalidResidueError`; an empty sequence raises ``ValueError``; anything that is not
    text (``None``, a number) raises ``TypeError``. ``data`` is another amino-acid table file.

    ``residues="extended"`` also counts U, O and the ambiguity codes B, Z, J, X (keys ``U`` …
    ``X``) and drops a trailing ``*`` (``stop``); ``pk_set`` names the pK set of the pI and the
    charges (``"Bjellqvist"``, ``"EMBOSS"``, ``"IPC_protein"`` … in any case); every pH of ``ph``
    but 7 adds ``charge_ph<pH>`` (e.g. ``charge_ph7.4``). As ``ormidex-stats --residues``,
    ``--pk-set`` and ``--ph``; unknown names raise ``ValueError``.
    """
    return _core.analyze(_text(sequence), "all", False, bool(three_letter), bool(lowercase), _data_file(data),
                         str(residues), str(pk_set), _phs(ph))


def profile(sequence, scale=None, window=None, edge=1.0, *, kind="scale", edge_model="linear", normalise=False,
            angle=100.0, ph=None, pk_set="Bjellqvist", three_letter=False, lowercase=False, data=None,
            scale_file=None):
    """A profile over every run of ``window`` consecutive residues, as a float array of
    ``length - window + 1`` values (value ``i`` is the run of residues ``i + 1`` … ``i + window``,
    centred on residue ``i + (window + 1) // 2``; NaN for a run that gives no value); empty when
    the protein is shorter than the window. Residue codes as for :func:`analyze`. The same
    values as ``ormidex-stats profile``.

    ``kind``: ``"scale"`` (the default: the scale's weighted mean; residues without a value are
    left out), ``"flexibility"`` (Vihinen et al. 1994's normalised B-values weighted for a window
    of 9; a run with a residue outside the 20 is NaN), ``"hmoment"`` (Eisenberg et al. 1984's mean
    hydrophobic moment on their consensus scale at ``angle`` degrees: 100 for a helix, 160 for a
    strand) or ``"charge"`` (the mean side-chain charge: pepstats' K R O +1, H +1/2, D E -1,
    B Z -1/2, as EMBOSS ``charge``; with ``ph``, the side chains' charges at that pH with
    ``pk_set``). ``window``: by default 9, 11 for hmoment and 5 for charge.

    ``scale``: a name of ``ormidex-stats profile --scale`` in any case (``"KyteDoolittle"``,
    ``"HoppWoods"``, an AAindex accession such as ``"KYTJ820101"`` …) or Biopython's ``"kd"`` and
    ``"hw"``; by default ``"kd"``. ``scale_file``: instead of ``scale``, a scale of one's own
    from a file (str or :class:`pathlib.Path`) of 20 lines such as ``A 1.8``, as ``ormidex-stats
    profile --scale-file`` reads it; a bad file raises ``ValueError`` naming the file and the
    line. ``edge``: the weight of the run's end residues, rising to 1 at its centre, as
    Biopython's ``protein_scale(scale, window, edge)``; ``edge_model`` ``"linear"`` or
    ``"exponential"`` (ExPASy ProtScale's two: the weight at ``d`` places from the centre of a run
    of ``2h + 1`` is ``edge ** (d / h)``); ``normalise``: the scale mapped linearly onto 0 to 1.
    Kyte–Doolittle as a plain mean takes any window; the rest odd windows of 3 to 41 residues."""
    if scale is not None and scale_file is not None:
        raise ValueError("give scale or scale_file, not both")
    return _core.profile(_text(sequence), "kd" if scale is None else str(scale), _scale_file(scale_file, "scale_file"),
                         -1 if window is None else _whole(window, "window"),
                         _number(edge, "edge"), str(kind), str(edge_model), bool(normalise), _number(angle, "angle"),
                         float("nan") if ph is None else _number(ph, "ph"), str(pk_set), bool(three_letter),
                         bool(lowercase), _data_file(data))


def titration(sequence, pk_set="Bjellqvist", *, three_letter=False, lowercase=False, data=None):
    """The titration curve: ``(ph, charge)`` float arrays, the net charge at pH 0 to 14 in
    steps of 0.05 (281 points), with the pK set ``pk_set`` (as for :func:`analyze`); empty
    without residues."""
    return _core.titration(_text(sequence), str(pk_set), bool(three_letter), bool(lowercase), _data_file(data))


def report(paths, html=None, json=None, *, multiqc=None, background=None, residues="extended",
           pk_set="Bjellqvist", three_letter=False, lowercase=False, threads=0, data=None, sample_names=None,
           max_identical=10_000_000):
    """The proteome report of ``ormidex-stats report``: writes the self-contained HTML page to
    ``html``, the JSON summary to ``json`` and MultiQC custom content into the folder ``multiqc``
    (each optional), and returns the JSON summary as a dict (see ``docs/report-schema.md``).

    ``paths``: one FASTA path or a list of them (plain or gzip-compressed; ``"-"`` is standard
    input); each is one series of the report, plus all of them together. ``background``: a FASTA
    file whose composition the report compares with. ``residues``, ``pk_set``, ``three_letter``,
    ``lowercase``, ``threads`` and ``data`` as for :func:`read_fasta`. ``sample_names``: the MultiQC
    sample name of each input, in order, as ``--sample-name``. ``max_identical`` bounds the
    search for identical sequences as ``--max-identical`` does. Each output file is replaced only
    once it is complete. Records with an invalid code
    are part of the report (listed, and counted in ``summary["all"]["records"]["refused"]``); an
    input or output that cannot be read or written raises :class:`OrmidexError`. The GIL is
    released while the files are read.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    paths = [os.fsdecode(p) for p in paths]
    if not paths:
        raise ValueError("report: give at least one FASTA file")

    def text(value):
        return os.fsdecode(value) if value is not None else ""

    threads = _threads(threads)
    if isinstance(sample_names, str):
        sample_names = [sample_names]
    given = {"html": html, "json": json, "multiqc": multiqc, "background": background}
    arguments = ", ".join([repr(paths)] + [f"{k}={text(v)!r}" for k, v in given.items() if v is not None])
    status, messages, summary = _core.report(paths, text(html), text(json), text(multiqc), text(background),
                                             str(residues), str(pk_set), bool(three_letter), bool(lowercase),
                                             int(threads), _data_file(data), f"ormidex.report({arguments})",
                                             [str(n) for n in sample_names] if sample_names is not None else [],
                                             _whole(max_identical, "max_identical"))
    lines = [line.removeprefix("ormidex-stats report: ") for line in messages.splitlines() if line]
    if status != 0:
        named = {p: p for p in paths + [text(v) for v in given.values() if v is not None]}
        first = _message_fields(lines[0], named) if lines else (None, None, None, None, "")
        raise OrmidexError("; ".join(lines) or "report: the inputs could not be read", path=first[0],
                           line=first[1], column=first[2], id=first[3])
    # The refused records are in the summary itself.
    for line in lines:
        if " records have an invalid code" not in line:
            warnings.warn(line, stacklevel=2)
    import json as _json

    return _json.loads(summary)


def _fasta_of_sequences(sequences):
    """FASTA text of sequences: str or bytes (ids "0", "1", …, or a whole ">id …" record),
    (id, sequence) pairs, or objects with ``id`` and ``seq`` (Biopython's SeqRecord)."""
    import io

    out = io.BytesIO()
    for i, item in enumerate(sequences):
        if isinstance(item, tuple) and len(item) == 2:
            name, text = str(item[0]), _text(item[1])
        elif hasattr(item, "seq") and hasattr(item, "id"):
            name, text = str(item.id), _text(item.seq)
        else:
            name, text = str(i), _text(item)
            if text.lstrip().startswith(">"):
                out.write(text.lstrip().encode("utf-8") + b"\n")
                continue
        if "\n" in name or "\r" in name:
            raise ValueError(f"id {name!r}: an id is one line")
        out.write(b">" + name.encode("utf-8") + b"\n" + text.encode("utf-8") + b"\n")
    out.seek(0)
    return out


_SEQUENCES = object()  # features(): the source is sequences, written as FASTA text


def _looks_like_path(item):
    # A protein text holds neither '/' nor '.': a text that does and names a file is read as one.
    if isinstance(item, os.PathLike):
        return True
    if not isinstance(item, (str, bytes)):
        return False
    text = os.fsdecode(item)
    return ("/" in text or "." in text) and not text.lstrip().startswith(">") and os.path.isfile(text)


def _feature_inputs(source):
    """What features() reads: a list of paths and file objects, or [_SEQUENCES] and the sequences.
    A list is of inputs when its first item is one (a path or a file object), as read_fasta
    takes them; of sequences otherwise."""
    if hasattr(source, "read"):
        return [source], None
    if isinstance(source, (str, bytes, os.PathLike)):
        return _inputs(source)[0], None
    try:
        items = list(source)
    except TypeError:
        raise TypeError(f"features takes a path, a file object, a list of them or sequences, not "
                        f"{type(source).__name__}") from None
    if not items or not (hasattr(items[0], "read") or _looks_like_path(items[0])):
        return [_SEQUENCES], items
    for item in items:
        if not (hasattr(item, "read") or isinstance(item, (str, bytes, os.PathLike))):
            raise TypeError(f"features: an input must be a path or a file object, not {type(item).__name__}")
    return [item if hasattr(item, "read") else os.fsdecode(item) for item in items], None


def features(source, sets=("aac",), *, as_numpy=False, dtype="float64", lag=30, gap=5, weight=None,
             properties=None, distance=("sw", "grantham"), residues="extended", three_letter=False,
             lowercase=False, on_invalid="report", threads=0, pk_set="Bjellqvist", data=None, **options):
    """The descriptor sets of ``ormidex-stats features`` for every protein of ``source``, as a
    :class:`pandas.DataFrame` (``id``, one column per descriptor, ``warning``) or, with
    ``as_numpy=True``, a tuple ``(matrix, ids, columns)`` of a ``(proteins, descriptors)``
    ``numpy.ndarray`` (``dtype`` float64 or float32, NaN where a value is empty), the ids and the
    column names. The frame's columns share the matrix's memory.

    ``source``: a FASTA path (plain, gzip or BGZF; ``"-"`` is standard input), a glob pattern, a
    binary file object, a list of paths and file objects, or an iterable of sequences (str,
    ``(id, sequence)`` pairs or Biopython ``SeqRecord`` objects; plain strings get the ids ``"0"``,
    ``"1"``, …). A list is of inputs when its first item is a :class:`pathlib.Path`, a file
    object, or a text with ``/`` or ``.`` that names a file; of sequences otherwise. With several
    inputs the frame has a first column ``file`` naming each row's input, as ``read_fasta``'s, and
    ``as_numpy=True`` gives ``(matrix, ids, columns, files)``.

    ``sets``: names of ``--set`` (``"aac"``, ``"dpc"``, ``"cksaap"``, ``"tpc"``, ``"ctd"``,
    ``"ctriad"``, ``"moreau_broto"``, ``"moran"``, ``"geary"``, ``"socn"``, ``"qso"``,
    ``"paac"``, ``"apaac"``, ``"descriptors"``, ``"properties"``), columns in that order. Parameters as the command
    line's: ``lag`` (1..30), ``lambda`` (1..30, given as ``lambda_=`` or ``**{"lambda": n}``),
    ``weight`` (None: each set's default), ``gap`` (cksaap: gaps 0..gap), ``properties``
    (AAindex accessions), ``distance`` (``"sw"``, ``"grantham"``). A protein too short for a set
    gets empty values and a ``warning``; a record with an invalid code is a row of empty values
    with the message as its warning (``on_invalid="report"``), left out (``"skip"``) or raises
    :class:`InvalidResidueError` (``"fail"``) with ``.path`` (the input as given, ``"sequences"``
    for sequences), ``.line``, ``.column`` and ``.id``, as ``read_fasta`` does; an input that
    cannot be read raises :class:`OrmidexError`. The GIL is released while the input is read.
    """
    lam = options.pop("lambda_", options.pop("lambda", 30))
    if options:
        raise TypeError(f"features() got unexpected keyword arguments {sorted(options)}")
    if isinstance(sets, str):
        sets = [sets]
    sets = [str(s) for s in sets]
    if not sets:
        raise ValueError("sets: give at least one descriptor set")
    import numpy as np

    if dtype not in ("float64", "float32", np.float64, np.float32):
        raise ValueError("dtype must be float64 or float32")
    if isinstance(distance, str):
        distance = [distance]
    inputs, sequences = _feature_inputs(source)
    feeders, opened, given, names = [], [], [], {}
    try:
        for item in inputs:
            if isinstance(item, str):
                f = _open_path(item)
                if f is None:
                    given.append(item)
                    names[item] = item
                    continue
                opened.append(f)
                name, item = item, f
            else:
                name = "sequences" if item is _SEQUENCES else getattr(item, "name", "file object")
                item = _fasta_of_sequences(sequences) if item is _SEQUENCES else item
            feeder = _Feeder(item)
            feeders.append(feeder)
            given.append(feeder.path)
            names[feeder.path] = str(name)
        status, messages, matrix, ids, notes, columns, files = _core.features(
            given, ",".join(sets), _whole(gap, "gap"), _whole(lag, "lag"), _whole(lam, "lambda"),
            -1.0 if weight is None else _real(weight, "weight", 0, 1),
            [str(p) for p in (properties or [])], [str(d) for d in distance], str(residues), bool(three_letter),
            bool(lowercase), _threads(threads), str(on_invalid), str(pk_set), _data_file(data),
            np.dtype(dtype) == np.float32)
    finally:
        for feeder in feeders:
            feeder.close()
        for f in opened:
            f.close()
    _raise_or_warn(status, "", names, messages)
    if "sequences" in names.values():
        # Lines of the FASTA text made of them mean nothing to the caller; the position does.
        notes = [re.sub(r" \(line \d+(, column \d+)?\)$", "", note) for note in notes]
    files = [names.get(f, f) for f in files]
    if as_numpy:
        return (matrix, ids, columns, files) if len(inputs) > 1 else (matrix, ids, columns)
    import pandas as pd

    frame = pd.DataFrame(matrix, columns=columns, copy=False)
    frame.insert(0, "id", pd.array(ids, dtype=object))
    if len(inputs) > 1:
        frame.insert(0, "file", pd.array(files, dtype=object))  # as read_fasta's
    frame["warning"] = pd.array(notes, dtype=object)
    return frame
