"""Hostile inputs, made at test time in a folder of the test's own: the same table serves the
command line (check_hostile.py) and the Python readers (tests/python/test_hostile.py).

Each input has what every reader must give: the exit status (the Python readers: the exception),
the records read, a piece of the message on standard error, and a bound on the reader's peak
memory in MB (resident set, from getrusage; the sanitized build gets a wider one)."""
import gzip
import os
import struct
import threading
import zlib

RECORD = b">a first\nMKV\n>b\nACDW\n"


def member(data, *, header_crc=False, name=b"", isize=None, extra=b""):
    """One gzip member written by hand, with the header fields gzip itself never writes."""
    flags = (2 if header_crc else 0) | (8 if name else 0) | (4 if extra else 0)
    head = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\xff"
    if extra:
        head += struct.pack("<H", len(extra)) + extra
    if name:
        head += name + b"\0"
    if header_crc:
        head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    return head + body + struct.pack("<II", zlib.crc32(data), len(data) if isize is None else isize)


def bgzf_member(data, *, wrong_size=0):
    """A BGZF member (bgzip's: an extra field "BC" with the member's size less one)."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    size = 12 + 6 + len(body) + 8
    extra = b"BC" + struct.pack("<HH", 2, size - 1 + wrong_size)
    head = b"\x1f\x8b\x08\x04\0\0\0\0\0\xff" + struct.pack("<H", 6) + extra
    return head + body + struct.pack("<II", zlib.crc32(data), len(data))


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def _many_records(count):
    return b"".join(b">p%d\nMKVLA\n" % i for i in range(count))


class Input:
    """`make(folder)` gives the path. `rows`, `report`, `profile`: (status, records, message) of
    each subcommand, records None where not counted; `memory`: MB at most (`report_memory` for
    the report); `python`: the exception read_fasta raises (None: it gives `rows`' records)."""

    def __init__(self, name, make, rows, report=None, profile=None, memory=60, python=None, report_args=(),
                 report_memory=None):
        self.name, self.make, self.rows, self.memory, self.python = name, make, rows, memory, python
        # The report's summary takes bodies in pieces and keeps none: its own bound.
        self.report_memory = report_memory if report_memory is not None else memory
        self.report = report if report is not None else rows
        self.profile = profile if profile is not None else rows
        self.report_args = list(report_args)


def bomb_one_record(folder):
    """A gzip bomb of one record: 100 MB of residues in 100 kB."""
    path = os.path.join(folder, "bomb_one.fa.gz")
    with gzip.open(path, "wb", compresslevel=1) as f:
        f.write(b">huge one record\n")
        line = b"ACDEFGHIKLMNPQRSTVWY" * 50 + b"\n"
        for _ in range(100_000):
            f.write(line)
    return path


def long_record(folder, blocks):
    """One record of `blocks` M residues in gzip: each block 999,000 X (residues without a value)
    and then 1000 of the 20 amino acids."""
    path = os.path.join(folder, "long_record.fa.gz")
    block = (b"X" * 1000 + b"\n") * 999 + b"ACDEFGHIKLMNPQRSTVWY" * 50 + b"\n"
    with gzip.open(path, "wb", compresslevel=1) as f:
        f.write(b">long one record\n")
        for _ in range(blocks):
            f.write(block)
    return path


def wrong_bgzf(folder):
    """BGZF of 3 MB whose 10th member says a size 9 bytes too long: not read in parts by the
    sizes, but as the gzip stream it is, every record kept."""
    import random

    rng = random.Random(37)
    text = b"".join(b">p%d\n%s\n" % (i, bytes(rng.choice(b"ACDEFGHIKLMNPQRSTVWY") for _ in range(400)))
                    for i in range(12_000))
    blocks = [text[k:k + 60_000] for k in range(0, len(text), 60_000)]
    return _write(os.path.join(folder, "bgzf.fa.gz"),
                  b"".join(bgzf_member(b, wrong_size=9 if k == 10 else 0) for k, b in enumerate(blocks)))


def long_header(folder, body_lines=0):
    """One record with a header of 100 MB, written in pieces (the test's own memory stays small:
    getrusage gives a child the peak of the process it was forked from); its body MKV, or
    `body_lines` lines of 60 residues (a body the readers take in pieces)."""
    path = os.path.join(folder, "long_header%s.fa" % ("_body" if body_lines else ""))
    with open(path, "wb") as f:
        f.write(b">")
        piece = b"h" * (1 << 20)
        for _ in range(100):
            f.write(piece)
        f.write(b"\n" + (b"MKVLA" * 12 + b"\n") * body_lines if body_lines else b"\nMKV\n")
    return path


def fifo(folder):
    """A FIFO fed by a thread: read once, every record kept."""
    path = os.path.join(folder, "fifo")
    if os.path.exists(path):
        os.unlink(path)
    os.mkfifo(path)

    def feed():
        with open(path, "wb") as f:
            f.write(RECORD)

    threading.Thread(target=feed, daemon=True).start()
    return path


def unreadable(folder):
    path = _write(os.path.join(folder, "unreadable.fa"), RECORD)
    os.chmod(path, 0)
    return path


# MB at most for the rows of long_header's 100 MB, in every format: twice the header and a base.
LONG_HEADER_MEMORY = 2 * 100 + 60

NO_RECORDS = "no FASTA records"
BINARY = "binary data (NUL bytes), not a FASTA file"

INPUTS = [
    Input("empty", lambda d: _write(os.path.join(d, "empty.fa"), b""), (0, 0, NO_RECORDS)),
    Input("header only", lambda d: _write(os.path.join(d, "header.fa"), b">only a header\n"), (0, 1, "")),
    Input("'>' alone", lambda d: _write(os.path.join(d, "gt.fa"), b">"), (0, 1, "")),
    Input("CR only", lambda d: _write(os.path.join(d, "cr.fa"), b"\r" * 1000), (0, 0, NO_RECORDS)),
    Input("NUL", lambda d: _write(os.path.join(d, "nul.fa"), b">a\nMK\0V\n"), (2, 0, BINARY), python=ValueError),
    Input("invalid UTF-8", lambda d: _write(os.path.join(d, "utf8.fa"), b">\xff\xfeid caf\xe9\nMKV\n"), (0, 1, "")),
    # The header is held once by the reader and once in its row: about 2 bytes a byte.
    Input("100 MB header", long_header, (0, 1, ""), memory=LONG_HEADER_MEMORY),
    Input("0 residues", lambda d: _write(os.path.join(d, "zero.fa"), b">a\n\n>b\nMKV\n"), (0, 2, ""),
          profile=(0, 2, "")),
    Input("gzip bomb, one record", bomb_one_record, (0, 1, ""), memory=60),
    Input("gzip bomb, many records",
          lambda d: _write(os.path.join(d, "bomb_many.fa.gz"), gzip.compress(_many_records(300_000), 1)),
          (0, 300_000, ""), report=(0, 300_000, "stopped after 1000 of 300000 records"),
          report_args=["--max-identical", "1000"], memory=120),
    Input("zero-length members",
          lambda d: _write(os.path.join(d, "members.fa.gz"), gzip.compress(b"") + gzip.compress(RECORD) + gzip.compress(b"")),
          (0, 2, "")),
    Input("trailing garbage", lambda d: _write(os.path.join(d, "garbage.fa.gz"), gzip.compress(RECORD) + b"garbage"),
          (0, 2, "trailing garbage after the gzip data ignored")),
    Input("trailing zeros", lambda d: _write(os.path.join(d, "zeros.fa.gz"), gzip.compress(RECORD) + b"\0" * 512),
          (0, 2, "trailing zero bytes after the gzip data ignored")),
    Input("FHCRC", lambda d: _write(os.path.join(d, "fhcrc.fa.gz"),
                                    member(RECORD[:13], header_crc=True, name=b"x.fa") + member(RECORD[13:], header_crc=True)),
          (0, 2, "")),
    Input("bad ISIZE", lambda d: _write(os.path.join(d, "isize.fa.gz"), member(RECORD, isize=7)),
          (2, 1, "corrupt gzip data (incorrect length check)"), python=ValueError),
    Input("wrong BGZF sizes", wrong_bgzf, (0, 12_000, ""), memory=120),
    Input("a directory", lambda d: d, (2, None, "Is a directory"), python=IsADirectoryError),
    Input("a FIFO", fifo, (0, 2, "")),
    Input("/dev/zero", lambda d: "/dev/zero", (2, 0, BINARY), python=ValueError),
    Input("unreadable", unreadable, (2, None, "Permission denied"), python=PermissionError),
]
