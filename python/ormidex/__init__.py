"""Ormidex for Python: the amino-acid statistics of ``ormidex-stats`` and of the Ormidex window.

Every column of ``ormidex-stats`` comes from the same C++ code, with numbers as numbers:

>>> import ormidex
>>> ormidex.analyze("MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG")["pi"]
6.56...
>>> frame = ormidex.read_fasta("proteome.fa.gz", statistics=["all"])
"""

import io
import math
import os
import stat
import threading
import warnings

import numpy as np
import pandas as pd

from . import _core

__all__ = [
    "InvalidResidueError",
    "analyze",
    "read_fasta",
    "iter_fasta",
    "profile",
    "titration",
    "report",
    "features",
    "DATA_FILE",
]

#: A copy of the amino-acid table built into the module (the same ``aa.txt`` as the program's).
#: The functions use the built-in table unless ``data`` names a file; this one is for reading.
DATA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "aa.txt")


class InvalidResidueError(ValueError):
    """A residue code that Ormidex refuses. ``str(error)`` is the window's message, e.g.
    ``Invalid IUP/IUPAC code "B" at position 3!``; ``position`` is the code's 1-based position in
    the sequence once the header, blanks and line breaks are taken out (0 when the error has none,
    as for a 3-letter sequence whose length is no multiple of 3)."""

    def __init__(self, message, position=0):
        super().__init__(message)
        self.position = position


def _phs(ph):
    return [float(x) for x in np.atleast_1d(ph)]


def _statistics_text(statistics):
    if isinstance(statistics, str):
        statistics = [statistics]
    names = [str(s) for s in statistics]
    if not names:
        raise ValueError("statistics: give at least one of number, structure, volume, polarity, "
                         "charge, hydropathy, diet, metabolism, properties, peptide, all")
    return ",".join(names)


def _data_file(data):
    return os.fspath(data) if data is not None else ""


def analyze(sequence, *, residues="extended", pk_set="Bjellqvist", ph=(7.0,), three_letter=False,
            lowercase=False, data=None):
    """Every value ``ormidex-stats --statistics all`` gives for one protein, as a dict keyed by
    the command line's column names (``length``, ``mol_weight``, ``A`` … ``Y``, the class
    counts, ``pi``, ``gravy``, ``instability_index`` …), numbers as ``int`` or ``float``.

    ``sequence`` is what the window's text field takes: residue codes, or one FASTA record
    (``>name`` on the first line, then ``id`` and ``description`` come from it). Blanks and line
    breaks are ignored. ``three_letter`` reads 3-letter codes (``AlaGlyTyr``), ``lowercase``
    allows lowercase 1-letter codes. A refused code raises :class:`InvalidResidueError`; an
    empty sequence raises ``ValueError``. The amino-acid table is the one built into the module
    (the shipped ``aa.txt``) unless ``data`` names another table file.

    ``residues="extended"`` (the default) also counts U, O and the ambiguity codes B, Z, J, X
    (keys ``U`` … ``X``) and drops a trailing ``*`` (``stop``); ``residues="standard"`` refuses
    them as the window's Counts does. ``pk_set`` names the pK set of the pI and the
    charges (``"Bjellqvist"``, ``"EMBOSS"``, ``"IPC_protein"`` … in any case); every pH of ``ph``
    but 7 adds ``charge_ph<pH>`` (e.g. ``charge_ph7.4``). As ``ormidex-stats --residues``,
    ``--pk-set`` and ``--ph``; unknown names raise ``ValueError``.
    """
    return _core.analyze(_text(sequence), "all", False, bool(three_letter), bool(lowercase), _data_file(data),
                         str(residues), str(pk_set), _phs(ph))


def _text(sequence):
    if isinstance(sequence, (bytes, bytearray)):
        return bytes(sequence).decode("utf-8", "replace")
    if not isinstance(sequence, str):
        sequence = str(sequence)  # a Bio.Seq.Seq, for example
    return sequence


_DTYPES = {"integer": "Int64", "boolean": "boolean"}


def _frame(columns, rows):
    data = {}
    for name, kind, values, missing in columns:
        if kind == "text":
            data[name] = pd.array(values, dtype=object) if rows else pd.array([], dtype=object)
        elif kind == "integer":
            data[name] = pd.arrays.IntegerArray(values, missing)
        elif kind == "boolean":
            data[name] = pd.arrays.BooleanArray(values, missing)
        else:
            values[missing] = np.nan
            data[name] = values
    return pd.DataFrame(data, index=pd.RangeIndex(rows), copy=False)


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
        except BrokenPipeError:
            pass  # the reader stopped early
        except BaseException as error:  # handed to the reading thread
            self.error = error
        finally:
            os.close(self.write_end)

    def close(self):
        os.close(self.read_end)
        self.thread.join()
        if self.error is not None:
            raise self.error


def _threads(threads):
    """The command line's -j: 0 (one per CPU this process may use) or 1 to 64, checked as the
    command line checks it."""
    threads = int(threads)
    if threads != 0:
        _core.check_threads(threads)
    return threads


def _rows(path_or_file, statistics, percent, three_letter, lowercase, threads, data, chunk_size, line_offset=0,
          residues="extended", pk_set="Bjellqvist", ph=(7.0,), hmoment_window=11, sec_pka=None):
    feeder = None
    threads = _threads(threads)
    if hasattr(path_or_file, "read"):
        feeder = _Feeder(path_or_file)
        path, name = feeder.path, getattr(path_or_file, "name", "file object")
    else:
        path = os.fspath(path_or_file)
        mode = os.stat(path).st_mode if path != "-" else 0
        if stat.S_ISREG(mode) or stat.S_ISDIR(mode):
            # The usual Python errors for a missing or unreadable file or a folder. A FIFO or a
            # device is opened once only, by the reader: opening it here would take its data.
            with open(path, "rb"):
                pass
        name = path
    try:
        rows = _core.FastaRows(path, _statistics_text(statistics), bool(percent), bool(three_letter),
                               bool(lowercase), int(threads), _data_file(data), str(residues), str(pk_set),
                               _phs(ph), int(hmoment_window), math.nan if sec_pka is None else float(sec_pka))
    except BaseException:
        if feeder is not None:
            feeder.close()
        raise
    try:
        first = True
        while True:
            columns, count = rows.next(chunk_size)
            if count == 0 and not first:
                break
            frame = _frame(columns, count)
            if line_offset and count:
                frame["line"] += line_offset
            yield frame
            first = False
            if count == 0:
                break
        rows.close()
    finally:
        rows.close()
        if feeder is not None:
            feeder.close()
    status, messages = rows.outcome()
    _raise_or_warn(status, messages, path, name)


def _error_type(lines):
    """MemoryError or RuntimeError for the engine's one line on memory or a thread; else ValueError."""
    if any(line.endswith(": out of memory") for line in lines):
        return MemoryError
    if any(": cannot start a thread (" in line for line in lines):
        return RuntimeError
    return ValueError


def _raise_or_warn(status, messages, path, name):
    lines = [line.removeprefix("ormidex-stats: ").replace(path, str(name))
             for line in messages.splitlines() if line]
    # The count of refused records is in the rows themselves.
    lines = [line for line in lines if " records have an invalid code" not in line]
    if status == 2:
        raise _error_type(lines)("; ".join(lines) or f"{name}: cannot be read")
    for line in lines:
        warnings.warn(line, stacklevel=4)


def read_fasta(path_or_file, *, statistics=("number",), residues="extended", pk_set="Bjellqvist", ph=(7.0,),
               three_letter=False, lowercase=False, percent=False, threads=0, data=None, hmoment_window=11,
               sec_pka=None):
    """The rows of ``ormidex-stats`` for one FASTA input, as a :class:`pandas.DataFrame`.

    ``path_or_file``: a path (plain or compressed with gzip, xz, zstd or bzip2, known by its
    content; ``"-"`` is standard input) or a binary file object (``open(..., "rb")``,
    ``gzip.open(...)``, ``io.BytesIO``).
    ``statistics``: names of ``--statistics`` (``"number"``, ``"structure"``, …, ``"properties"``,
    ``"peptide"`` or ``"all"``). ``percent`` gives class columns as percentages of the residues. ``threads``
    counts a large plain file in parts (0: one per CPU this process may use, at most 64). The GIL is released while
    the file is read and counted.

    Columns and their order are the command line's: ``id``, ``description`` (str), ``length``
    and the counts (``Int64``), ``mol_weight`` and the other measures (``float64``, not
    rounded), ``formula`` (str), ``unstable`` (``boolean``), and ``error``, ``line``, ``column``:
    a record with an invalid code has the window's message there, the position of the code in
    the input, and empty values elsewhere. An input that cannot be read (binary, broken gzip)
    raises ``ValueError``; one without records gives an empty frame and a warning.

    ``residues``, ``pk_set`` and ``ph`` as for :func:`analyze`; ``pk_set`` and ``ph`` need the
    ``properties`` statistic. ``hmoment_window`` (1 to 1000, the peptide statistic's
    ``--hmoment-window``) sets the windows of the hydrophobic moments; ``sec_pka`` (with
    ``residues="extended"`` and the properties, ``--sec-pka``) gives selenocysteine a negative side
    chain of that pK, about 5.2 (Huber & Criddle 1967); by default U carries no charge.
    """
    frames = list(_rows(path_or_file, statistics, percent, three_letter, lowercase, threads, data, 0,
                        residues=residues, pk_set=pk_set, ph=ph, hmoment_window=hmoment_window, sec_pka=sec_pka))
    return frames[0]


def iter_fasta(path_or_file, *, statistics=("number",), residues="extended", pk_set="Bjellqvist", ph=(7.0,),
               three_letter=False, lowercase=False, percent=False, threads=0, data=None, chunk_size=100_000,
               hmoment_window=11, sec_pka=None):
    """:func:`read_fasta` in DataFrames of at most ``chunk_size`` rows, for inputs larger than
    memory: memory stays bounded by a chunk and the rows read ahead of it. The index runs on
    over the chunks. Closing the generator early stops the reading."""
    if int(chunk_size) < 1:
        raise ValueError("chunk_size must be at least 1")
    start = 0
    for frame in _rows(path_or_file, statistics, percent, three_letter, lowercase, threads, data, int(chunk_size),
                       residues=residues, pk_set=pk_set, ph=ph, hmoment_window=hmoment_window, sec_pka=sec_pka):
        frame.index = pd.RangeIndex(start, start + len(frame))
        start += len(frame)
        yield frame


def profile(sequence, scale="kd", window=9, edge=1.0, *, three_letter=False, lowercase=False, data=None):
    """The hydropathy profile: the mean of a residue scale over every run of ``window``
    consecutive residues, as a float array of ``length - window + 1`` values (value ``i`` is the
    run of residues ``i + 1`` … ``i + window``, centred on residue ``i + (window + 1) // 2``);
    empty when the protein is shorter than the window. Residue codes as for :func:`analyze`.

    ``scale``: a name of ``ormidex-stats profile --scale`` in any case (``"KyteDoolittle"``,
    ``"HoppWoods"``, ``"Eisenberg"`` …) or Biopython's ``"kd"`` and ``"hw"``. ``edge``: the
    weight of the run's end residues, rising linearly to 1 at its centre, as Biopython's
    ``protein_scale(scale, window, edge)``. Another scale or edge than Kyte–Doolittle with 1 takes
    odd windows of 3 to 41 residues."""
    return _core.profile(_text(sequence), str(scale), int(window), float(edge), bool(three_letter), bool(lowercase),
                         _data_file(data))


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

    ``paths``: one FASTA path or a list of them (plain or compressed; ``"-"`` is standard
    input); each is one series of the report, plus all of them together. ``background``: a FASTA
    file whose composition the report compares with. ``residues``, ``pk_set``, ``three_letter``,
    ``lowercase``, ``threads`` and ``data`` as for :func:`read_fasta`. ``sample_names``: the MultiQC
    sample name of each input, in order, as ``--sample-name``. Records with an invalid code
    are part of the report (listed, and counted in ``summary["all"]["records"]["refused"]``); an
    input or output that cannot be read or written raises ``ValueError``; memory that runs out
    ``MemoryError``, a thread that cannot start ``RuntimeError``. ``max_identical`` bounds the
    search for identical sequences as ``--max-identical`` does. Each output file is replaced only
    once it is complete; a device or FIFO is written where it is and never removed. The GIL is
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
                                             int(max_identical))
    lines = [line.removeprefix("ormidex-stats report: ") for line in messages.splitlines() if line]
    if status != 0:
        raise _error_type(lines)("; ".join(lines) or "report: the inputs could not be read")
    # The refused records are in the summary itself.
    for line in lines:
        if " records have an invalid code" not in line:
            warnings.warn(line, stacklevel=2)
    import json as _json

    return _json.loads(summary)


def _fasta_of_sequences(sequences):
    """FASTA text of sequences: str or bytes (ids "0", "1", …, or a whole ">id …" record),
    (id, sequence) pairs, or objects with ``id`` and ``seq`` (Biopython's SeqRecord)."""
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


def features(source, sets=("aac",), *, as_numpy=False, dtype="float64", lag=30, gap=5, weight=None,
             properties=None, distance=("sw", "grantham"), residues="extended", three_letter=False,
             lowercase=False, on_invalid="report", threads=0, pk_set="Bjellqvist", data=None, **options):
    """The descriptor sets of ``ormidex-stats features`` for every protein of ``source``, as a
    :class:`pandas.DataFrame` (``id``, one column per descriptor, ``warning``) or, with
    ``as_numpy=True``, a tuple ``(matrix, ids, columns)`` of a ``(proteins, descriptors)``
    ``numpy.ndarray`` (``dtype`` float64 or float32, NaN where a value is empty), the ids and the
    column names. The frame's columns share the matrix's memory.

    ``source``: a FASTA path (plain, gzip or BGZF; ``"-"`` is standard input), a binary file
    object, or an iterable of sequences (str, ``(id, sequence)`` pairs or Biopython
    ``SeqRecord`` objects; plain strings get the ids ``"0"``, ``"1"``, …).

    ``sets``: names of ``--set`` (``"aac"``, ``"dpc"``, ``"cksaap"``, ``"tpc"``, ``"ctd"``,
    ``"ctriad"``, ``"moreau_broto"``, ``"moran"``, ``"geary"``, ``"socn"``, ``"qso"``,
    ``"paac"``, ``"apaac"``, ``"properties"``), columns in that order. Parameters as the command
    line's: ``lag`` (1..30), ``lambda`` (1..30, given as ``lambda_=`` or ``**{"lambda": n}``),
    ``weight`` (None: each set's default), ``gap`` (cksaap: gaps 0..gap), ``properties``
    (AAindex accessions), ``distance`` (``"sw"``, ``"grantham"``). A protein too short for a set
    gets empty values and a ``warning``; a record with an invalid code is a row of empty values
    with the message as its warning (``on_invalid="report"``), left out (``"skip"``) or raises
    ``ValueError`` (``"fail"``). The GIL is released while the input is read.
    """
    lam = options.pop("lambda_", options.pop("lambda", 30))
    if options:
        raise TypeError(f"features() got unexpected keyword arguments {sorted(options)}")
    if isinstance(sets, str):
        sets = [sets]
    sets = [str(s) for s in sets]
    if not sets:
        raise ValueError("sets: give at least one descriptor set")
    if dtype not in ("float64", "float32", np.float64, np.float32):
        raise ValueError("dtype must be float64 or float32")
    if isinstance(distance, str):
        distance = [distance]
    feeder = None
    if hasattr(source, "read"):
        feeder = _Feeder(source)
        path, name = feeder.path, getattr(source, "name", "file object")
    elif isinstance(source, (str, bytes, os.PathLike)):
        path = os.fsdecode(source)
        if path != "-":
            with open(path, "rb"):
                pass
        name = path
    else:
        feeder = _Feeder(_fasta_of_sequences(source))
        path, name = feeder.path, "sequences"
    try:
        status, messages, matrix, ids, notes, columns = _core.features(
            path, ",".join(sets), int(gap), int(lag), int(lam), -1.0 if weight is None else float(weight),
            [str(p) for p in (properties or [])], [str(d) for d in distance], str(residues), bool(three_letter),
            bool(lowercase), int(threads), str(on_invalid), str(pk_set), _data_file(data),
            np.dtype(dtype) == np.float32)
    finally:
        if feeder is not None:
            feeder.close()
    if status == 1 and on_invalid == "fail":
        lines = [line.removeprefix("ormidex-stats: ").replace(path, str(name)) for line in messages.splitlines()]
        raise ValueError("; ".join(line for line in lines if line))
    _raise_or_warn(status, messages, path, name)
    if name == "sequences":
        # Lines of the FASTA text made of them mean nothing to the caller; the position does.
        import re

        notes = [re.sub(r" \(line \d+(, column \d+)?\)$", "", note) for note in notes]
    if as_numpy:
        return matrix, ids, columns
    frame = pd.DataFrame(matrix, columns=columns, copy=False)
    frame.insert(0, "id", pd.array(ids, dtype=object))
    frame["warning"] = pd.array(notes, dtype=object)
    return frame
