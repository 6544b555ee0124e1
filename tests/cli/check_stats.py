#!/usr/bin/env python3
"""Runs ormidex-stats as a user would, on small fixtures, and reads what it writes back with
Python's own csv and json modules.

    check_stats.py ORMIDEX_STATS AA_TXT FIXTURE_DIR
"""
import csv
import bz2
import gzip
import hashlib
import io
import lzma
import shutil
import json
import os
import re
import subprocess
import sys
import struct
import tempfile
import unittest
import zlib

STATS, DATA, FIXTURES = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]


def run(args, stdin=b"", data=True, cwd=None):
    command = [STATS] + (["--data", DATA] if data else []) + args
    done = subprocess.run(command, input=stdin, capture_output=True, timeout=60, cwd=cwd)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def fixture(name):
    return os.path.join(FIXTURES, name)


def rows(output, fmt="tsv"):
    """The rows as dicts of texts (JSON numbers as written, null as '')."""
    if fmt == "jsonl":
        result = []
        for line in output.decode("utf-8").splitlines():
            record = json.loads(line, parse_int=str, parse_float=str)
            result.append({k: "" if v is None else json.dumps(v) if isinstance(v, bool) else v
                           for k, v in record.items()})
        return result
    text = output.decode("utf-8", "surrogateescape")
    if fmt == "tsv":
        lines = [[unescape_tsv(field) for field in line.split("\t")] for line in text.split("\n")[:-1]]
        return [dict(zip(lines[0], values)) for values in lines[1:]]
    return list(csv.DictReader(io.StringIO(text, newline="")))


def unescape_tsv(field):
    """A TSV field as PostgreSQL's text format and csvtk write it: \\t \\n \\r \\\\ \\0."""
    escapes = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\", "0": "\0"}
    out, i = [], 0
    while i < len(field):
        if field[i] == "\\":
            out.append(escapes[field[i + 1]])
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def bgzf(data, block):
    """BGZF as bgzip writes it: members of at most `block` bytes naming their size, then an empty one."""
    out = b""
    for at in range(0, len(data) + 1, block):
        piece = data[at:at + block]
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        deflated = packer.compress(piece) + packer.flush()
        out += b"\x1f\x8b\x08\x04\0\0\0\0\0\xff\x06\0BC\x02\0" + struct.pack("<H", len(deflated) + 25)
        out += deflated + struct.pack("<II", zlib.crc32(piece), len(piece))
    return out + (b"" if len(data) % block == 0 else bgzf(b"", 1))


def headers(path):
    with open(path, "rb") as f:
        return [line[1:].rstrip(b"\r\n").decode("utf-8") for line in f if line.startswith(b">")]


class Temp:
    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()

    def file(self, name, content):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(content)
        return path


class Formats(unittest.TestCase):
    def test_ids_and_descriptions_survive_every_format(self):
        expected = [tuple(re.split("[ \t]", h, maxsplit=1)) if re.search("[ \t]", h) else (h, "")
                    for h in headers(fixture("escaping.fa"))]
        tables = {}
        for fmt in ("tsv", "csv", "jsonl"):
            status, out, err = run(["--format", fmt, fixture("escaping.fa")])
            self.assertEqual(status, 0, err)
            got = rows(out, fmt)
            self.assertEqual([(r["id"], r["description"]) for r in got], expected, fmt)
            tables[fmt] = got
        # The same columns and the same values in every format.
        self.assertEqual(tables["tsv"], tables["csv"])
        self.assertEqual(tables["tsv"], tables["jsonl"])

    def test_csv_is_rfc4180_and_tsv_ends_lines_with_lf(self):
        _, csv_out, _ = run(["--format", "csv", fixture("real_proteins.fa")])
        _, tsv_out, _ = run([fixture("real_proteins.fa")])
        self.assertEqual(csv_out.count(b"\r\n"), 8)  # header and 7 records
        self.assertNotIn(b"\r", tsv_out)
        self.assertEqual(tsv_out.count(b"\n"), 8)

    def test_no_output_carries_a_raw_nul(self):
        # Past the first 64 KiB, where a NUL no longer marks the file as binary.
        fasta = b">pad\n" + b"MKV" * 30000 + b"\n>a\x00b x y\nMK\x00V\n"
        for fmt, id_, code in (("tsv", "a\\0b", '"\\0"'), ("csv", "a\ufffdb", '""\ufffd""'),
                               ("jsonl", '"a\\u0000b"', '\\"\\u0000\\"')):
            status, out, err = run(["--format", fmt, "--on-invalid", "report", "-"], stdin=fasta)
            self.assertEqual(status, 1)
            self.assertNotIn(b"\x00", out, fmt)
            last = out.decode().splitlines()[-1]
            self.assertIn(id_, last, fmt)
            self.assertIn("code %s at position 3" % code, last, fmt)
        status, out, err = run(["--on-invalid", "fail", "-"], stdin=fasta)
        self.assertEqual(err, 'ormidex-stats: standard input:4:3: a\\0b: Invalid IUP/IUPAC code "\\0" at position 3!\n')

    def test_jsonl_numbers_are_numbers_and_empty_values_null(self):
        fasta = b">ok\nMKV\n>bad\nMBV\n"
        status, out, _ = run(["--residues", "standard", "--format", "jsonl", "-"], stdin=fasta)
        self.assertEqual(status, 1)
        ok, bad = [json.loads(line) for line in out.decode().splitlines()]
        self.assertEqual(ok["length"], 3)
        self.assertNotIn("unstable", ok)
        self.assertIsInstance(ok["mol_weight"], float)
        self.assertIsNone(ok["error"])
        self.assertIsNone(bad["length"])
        self.assertEqual(bad["error"], 'Invalid IUP/IUPAC code "B" at position 2!')
        self.assertEqual((bad["line"], bad["column"]), (4, 2))

    def test_every_statistic_in_every_format(self):
        tables = [rows(run(["--statistics", "all", "--format", fmt, fixture("real_proteins.fa")])[1], fmt)
                  for fmt in ("tsv", "csv", "jsonl")]
        self.assertEqual(tables[0], tables[1])
        self.assertEqual(tables[0], tables[2])
        _, out, _ = run(["--statistics", "properties", "--format", "jsonl", fixture("real_proteins.fa")])
        first = json.loads(out.splitlines()[0])
        self.assertIs(first["unstable"], False)
        self.assertRegex(first["formula"], r"^C\d+H\d+N\d+O\d+S\d+$")

    def test_formula_leaves_out_absent_elements(self):
        # Hill notation as ProtParam writes it: no S0 for a protein without Cys and Met (by hand from
        # the residue formulas W C11H10N2O, M C5H9NOS plus H2O).
        _, out, _ = run(["--statistics", "properties", "-"], stdin=b">trp\nW\n>mw\nMW\n")
        self.assertEqual([row["formula"] for row in rows(out)], ["C11H12N2O2", "C16H21N3O3S1"])

    def test_statistics_and_percent_choose_the_columns(self):
        cases = [
            ([], "A", "error"),
            (["--statistics", "structure"], "structure_aliphatic", "structure_cyclic"),
            (["--statistics", "diet", "--percent"], "diet_essential_pct", "diet_non_essential_pct"),
            (["--statistics", "all"], "A", "positive_count"),
            (["--statistics", "properties", "--percent"], "pi", "unstable"),
        ]
        for args, first, last in cases:
            status, out, err = run(args + [fixture("real_proteins.fa")])
            self.assertEqual(status, 0, err)
            names = out.split(b"\n", 1)[0].decode().split("\t")
            self.assertEqual(names[:4], ["id", "description", "length", "mol_weight"], args)
            self.assertIn(first, names, args)
            self.assertIn(last, names, args)
            self.assertEqual(names[-3:], ["error", "line", "column"], args)

    def test_percentages_of_a_record_without_residues_are_empty(self):
        status, out, _ = run(["--percent", "-"], stdin=b">empty\n>two\nAC\n")
        self.assertEqual(status, 0)
        empty, two = rows(out)
        self.assertEqual((empty["length"], empty["mol_weight"], empty["A_pct"]), ("0", "0.00", ""))
        self.assertEqual((two["A_pct"], two["C_pct"], two["D_pct"]), ("50.00", "50.00", "0.00"))


class Inputs(unittest.TestCase):
    def setUp(self):
        self.temp = Temp()
        self.addCleanup(self.temp.dir.cleanup)
        with open(fixture("real_proteins.fa"), "rb") as f:
            self.fasta = f.read()
        _, self.expected, _ = run([fixture("real_proteins.fa")])

    def test_the_same_rows_from_every_kind_of_input(self):
        crlf = self.fasta.replace(b"\n", b"\r\n")
        gz = gzip.compress(self.fasta)
        half = len(self.fasta) // 2
        cut = self.fasta.index(b"\n", half) + 1
        members = gzip.compress(self.fasta[:cut]) + gzip.compress(self.fasta[cut:])  # as pigz or bgzip write
        cases = {
            "plain": ([self.temp.file("p.fa", self.fasta)], b""),
            "stdin": (["-"], self.fasta),
            "crlf": ([self.temp.file("c.fa", crlf)], b""),
            "lone cr": ([self.temp.file("r.fa", self.fasta.replace(b"\n", b"\r"))], b""),
            "no final line end": ([self.temp.file("n.fa", self.fasta.rstrip(b"\n"))], b""),
            "gzip": ([self.temp.file("g.fa.gz", gz)], b""),
            "gzip named .fa": ([self.temp.file("g2.fa", gz)], b""),  # known by its content
            "gzip on stdin": (["-"], gz),
            "gzip members": ([self.temp.file("m.fa.gz", members)], b""),
            "bgzf": ([self.temp.file("b.fa.gz", bgzf(self.fasta, 1000))], b""),
            "bgzf on stdin": (["-"], bgzf(self.fasta, 1000)),
            "xz": ([self.temp.file("x.fa.xz", lzma.compress(self.fasta))], b""),
            "xz streams on stdin": (["-"], lzma.compress(self.fasta[:cut]) + lzma.compress(self.fasta[cut:])),
            "bzip2": ([self.temp.file("b.fa.bz2", bz2.compress(self.fasta))], b""),
            "bzip2 streams named .fa": (
                [self.temp.file("b2.fa", bz2.compress(self.fasta[:cut]) + bz2.compress(self.fasta[cut:]))], b""),
        }
        # Python has no zstd: Debian's zstd writes it, one frame per part as zstd -T does.
        if shutil.which("zstd"):
            frames = b"".join(subprocess.run(["zstd", "-q", "-c"], input=part, capture_output=True, check=True).stdout
                              for part in (self.fasta[:cut], self.fasta[cut:]))
            cases["zstd frames"] = ([self.temp.file("z.fa.zst", frames)], b"")
            cases["zstd on stdin"] = (["-"], frames)
        for name, (args, stdin) in cases.items():
            status, out, err = run(args, stdin=stdin)
            self.assertEqual((status, err), (0, ""), name)
            self.assertEqual(out, self.expected, name)

    def test_output_file(self):
        path = os.path.join(self.temp.dir.name, "out.tsv")
        status, out, err = run(["-o", path, fixture("real_proteins.fa")])
        self.assertEqual((status, out, err), (0, b"", ""))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), self.expected)

    def test_several_files_get_a_file_column(self):
        a = self.temp.file("a.fa", b">x\nMK\n")
        b = self.temp.file("b.fa.gz", gzip.compress(b">y\nVL\n"))
        status, out, _ = run([a, b])
        self.assertEqual(status, 0)
        self.assertEqual([(r["file"], r["id"]) for r in rows(out)], [(a, "x"), (b, "y")])

    def test_the_built_in_table_whatever_aa_txt_the_folder_holds(self):
        # Without --data the table built in is used: an aa.txt in the working directory, even an
        # edited one (A 10 Da heavier) or a broken one, changes nothing.
        with open(DATA, "rb") as f:
            shipped = f.read()
        heavier = shipped.replace(b"71.0788", b"81.0788", 1)
        self.assertNotEqual(heavier, shipped)
        for name, table in (("edited", heavier), ("broken", b"not a table\n")):
            self.temp.file("aa.txt", table)
            status, out, err = run([fixture("real_proteins.fa")], data=False, cwd=self.temp.dir.name)
            self.assertEqual((status, out, err), (0, self.expected, ""), name)
            status, out, _ = run(["report", fixture("real_proteins.fa"), "-o", "r.html", "--json", "r.json"],
                                 data=False, cwd=self.temp.dir.name)
            with open(os.path.join(self.temp.dir.name, "r.json")) as f:
                table_source = json.load(f)["amino_acid_table"]
            self.assertEqual(table_source, {"source": "built in",
                                            "sha256": hashlib.sha256(shipped).hexdigest()}, name)
        # Named, the file is used, and the report names it with its digest.
        path = self.temp.file("heavy.txt", heavier)
        status, out, _ = run(["--data", path, "-c", "id,mol_weight", "-"], data=False, stdin=b">a\nA\n")
        # 71.0788 + 10 + water 18.01524 (ProtParam's average masses)
        self.assertEqual((status, rows(out)[0]["mol_weight"]), (0, "99.09"))
        status, _, _ = run(["report", "--data", path, fixture("real_proteins.fa"), "-o", "r.html", "--json",
                            "r.json"], data=False, cwd=self.temp.dir.name)
        with open(os.path.join(self.temp.dir.name, "r.json")) as f:
            self.assertEqual(json.load(f)["amino_acid_table"],
                             {"source": "file", "file": path, "sha256": hashlib.sha256(heavier).hexdigest()})


class Coding(unittest.TestCase):
    def test_the_windows_options(self):
        cases = [
            # args, sequence, length or the error
            ([], "MKV", "3"),
            ([], "mkv", 'Invalid IUP/IUPAC code "m" at position 1!'),
            (["--lowercase"], "mkv", "3"),
            (["--three-letter"], "AlaGLYTyr", "3"),
            (["--three-letter", "--no-uppercase-codes"], "AlaGLYTyr", 'Invalid 3-letter code "GLY" at position 4!'),
            (["--three-letter"], "AlaGl", "Invalid 3-letter code format!"),
            (["--three-letter"], "AlaAsx", "2"),
            (["--three-letter", "--residues", "standard"], "AlaAsx", 'Invalid 3-letter code "Asx" at position 4!'),
        ]
        for args, seq, want in cases:
            status, out, _ = run(args + ["-"], stdin=b">p\n" + seq.encode() + b"\n")
            (row,) = rows(out)
            got = row["length"] if status == 0 else row["error"]
            self.assertEqual(got, want, (args, seq))


class BadInput(unittest.TestCase):
    def setUp(self):
        self.temp = Temp()
        self.addCleanup(self.temp.dir.cleanup)

    def test_invalid_records_report_skip_or_fail(self):
        fasta = b">a first\nMKV\n>b second\nMK\nV1L\n>c third\nGG\n"
        status, out, err = run(["-"], stdin=fasta)
        self.assertEqual(status, 1)
        got = rows(out)
        self.assertEqual([r["id"] for r in got], ["a", "b", "c"])
        self.assertEqual((got[1]["error"], got[1]["line"], got[1]["column"]),
                         ('Invalid IUP/IUPAC code "1" at position 4!', "5", "2"))
        self.assertEqual((got[1]["length"], got[1]["mol_weight"], got[1]["A"]), ("", "", ""))
        self.assertIn("1 of 3 records have an invalid code", err)

        status, out, err = run(["--on-invalid=skip", "-"], stdin=fasta)
        self.assertEqual((status, [r["id"] for r in rows(out)]), (0, ["a", "c"]))

        status, out, err = run(["--on-invalid", "fail", "-"], stdin=fasta)
        self.assertEqual((status, [r["id"] for r in rows(out)]), (1, ["a"]))
        self.assertEqual(err, 'ormidex-stats: standard input:5:2: b: Invalid IUP/IUPAC code "1" at position 4!\n')

    def test_exit_status_of_each_way_with_refused_records(self):
        hint = "the extended residue set (--residues extended, the default) accepts U, O, B, Z, J, X and a final *"
        clean = b">a\nMKV\n>b\nMKU*\n"
        digit = b">a\nMKV\n>b\nMK1\n"
        cases = [
            # residues, on-invalid, input, status, ids in the rows, the set named on standard error
            ("extended", "report", clean, 0, ["a", "b"], False),
            ("extended", "skip", clean, 0, ["a", "b"], False),
            ("extended", "fail", clean, 0, ["a", "b"], False),
            ("extended", "report", digit, 1, ["a", "b"], False),
            ("extended", "skip", digit, 0, ["a"], False),
            ("extended", "fail", digit, 1, ["a"], False),
            ("standard", "report", clean, 1, ["a", "b"], True),
            ("standard", "skip", clean, 0, ["a"], True),
            ("standard", "fail", clean, 1, ["a"], True),
            ("standard", "report", digit, 1, ["a", "b"], False),
        ]
        for residues, on_invalid, fasta, status, ids, named in cases:
            case = (residues, on_invalid, fasta)
            got, out, err = run(["--residues", residues, "--on-invalid", on_invalid, "-"], stdin=fasta)
            self.assertEqual((got, [r["id"] for r in rows(out)]), (status, ids), case)
            self.assertEqual(hint in err, named, (case, err))
        # The set is named by the code it would take, in any coding the run reads.
        for args, fasta, named in ((["--three-letter"], b">a\nMetSec\n", True),
                                   (["--three-letter"], b">a\nMetSEC\n", True),
                                   (["--three-letter", "--no-uppercase-codes"], b">a\nMetSEC\n", False),
                                   (["--lowercase"], b">a\nmku\n", True), ([], b">a\nMKu\n", False),
                                   ([], b">a\nMK*V\n", True)):
            _, _, err = run(["--residues", "standard"] + args + ["-"], stdin=fasta)
            self.assertEqual(hint in err, named, (args, fasta, err))
        # --quiet keeps the status, and says no more than the error that stopped the run.
        self.assertEqual(run(["--quiet", "--on-invalid", "skip", "-"], stdin=digit)[0::2], (0, ""))
        status, _, err = run(["--quiet", "--residues", "standard", "--on-invalid", "fail", "-"], stdin=clean)
        self.assertEqual((status, err.count("\n"), hint in err), (1, 1, False))

    def test_usage_and_file_errors_exit_2_with_one_line(self):
        text = self.temp.file("t.fa", b">a\nMK\n")
        cases = [
            (["/no/such/file.fa"], "/no/such/file.fa: No such file or directory"),
            (["--format", "xml", text], "--format"),
            (["--statistics", "number,colour", text], "colour"),
            (["--on-invalid", "ignore", text], "--on-invalid"),
            (["--bogus", text], "--bogus"),
            (["-o", text, text], "the output file is also an input"),
            (["-o", "/no/such/dir/out.tsv", text], "/no/such/dir/out.tsv"),
            ([self.temp.dir.name], self.temp.dir.name),
            ([self.temp.file("bin.fa", b">a\nMK\x00\x01\x02")], "binary"),
            ([self.temp.file("x.fa.xz", b"\xfd7zXZ\x00\x00")], "xz"),
            ([self.temp.file("t.fa.xz", lzma.compress(b">a\nMKVLA\n" * 1000)[:-30])], "truncated xz"),
            ([self.temp.file("t.fa.bz2", bz2.compress(b">a\nMKVLA\n" * 1000)[:-30])], "truncated bzip2"),
            ([self.temp.file("g.fa.bz2", bz2.compress(b">a\nMK\n") + b"garbage!")], "not bzip2"),
            ([self.temp.file("x.zip", b"PK\x03\x04rest")], "zip"),
            ([self.temp.file("r.fq", b"@r1\nACGT\n+\nIIII\n")], "FASTQ is not read: convert it to FASTA"),
            ([self.temp.file("r.fq.gz", gzip.compress(b"@r1\nACGT\n+\nIIII\n"))], "FASTQ is not read"),
            ([self.temp.file("t.fa.gz", gzip.compress(b">a\nMKVLA\n" * 1000)[:-30])], "truncated gzip"),
            ([self.temp.file("c.fa.gz", b"\x1f\x8b\x08\x00garbagegarbage")], "gzip"),
        ]
        for args, needle in cases:
            status, _, err = run(args)
            self.assertEqual(status, 2, (args, err))
            self.assertIn(needle, err, args)
            self.assertTrue(err.startswith("ormidex-stats: "), err)

        status, _, err = run(["--data", "/no/aa.txt", text], data=False)
        self.assertEqual(status, 2)
        self.assertIn("/no/aa.txt", err)

    def test_a_file_error_does_not_stop_the_other_files(self):
        good = self.temp.file("g.fa", b">a\nMK\n")
        binary = self.temp.file("bin.fa", b">b\nMK\x00")
        status, out, err = run([binary, good])
        self.assertEqual(status, 2)
        self.assertEqual([r["id"] for r in rows(out)], ["a"])
        self.assertIn("bin.fa: binary data", err)

    def test_an_input_that_cannot_be_read_stops_the_run_before_any_output(self):
        good = self.temp.file("g.fa", b">a\nMK\n")
        out_path = os.path.join(self.temp.dir.name, "out.tsv")
        for inputs, needle in (([good, "/no/such.fa"], "/no/such.fa: No such file or directory"),
                               ([self.temp.dir.name, good], "Is a directory")):
            status, out, err = run(inputs)
            self.assertEqual((status, out), (2, b""), inputs)
            self.assertIn(needle, err)
            status, _, _ = run(["-o", out_path] + inputs)
            self.assertEqual(status, 2)
            self.assertFalse(os.path.exists(out_path), "no header-only file is left")

    def test_a_truncated_gzip_names_the_record_it_cut_after_the_rows_before_it(self):
        fasta = b"".join(b">p%d protein %d\n%s\n" % (i, i, b"MKVLA" * 40) for i in range(1, 400))
        packed = gzip.compress(fasta)[:-300]
        kept = zlib.decompressobj(wbits=31).decompress(packed)
        last_header = kept.rindex(b"\n>") + 1
        cut_id = kept[last_header + 1:].split(b"\n")[0].split(b" ")[0].decode()
        line = kept[:last_header].count(b"\n") + 1
        status, out, err = run([self.temp.file("t.fa.gz", packed)])
        self.assertEqual(status, 2)
        got = rows(out)
        self.assertEqual(len(got), kept[:last_header].count(b">"))
        self.assertEqual(got[-1]["length"], "200")
        self.assertEqual(err, "ormidex-stats: %s:%d: %s: truncated gzip stream: the input ends inside compressed data\n"
                         % (os.path.join(self.temp.dir.name, "t.fa.gz"), line, cut_id))

    def test_odd_files_get_a_message_or_an_empty_row(self):
        cases = [
            # content, status, ids, a piece of the message
            (b"", 0, [], "no FASTA records"),
            (b"\n\n  \n", 0, [], "no FASTA records"),
            (b">only a header", 0, ["only"], ""),
            (b"MKVLA\n", 0, [""], ""),  # a bare sequence, as the window takes it
            (b"LOCUS       AB000263\nDEFINITION  x\n", 1, [""], "does not begin with a '>'"),
        ]
        for content, status, ids, needle in cases:
            got_status, out, err = run(["-"], stdin=content)
            self.assertEqual(got_status, status, content)
            self.assertEqual([r["id"] for r in rows(out)], ids, content)
            self.assertIn(needle, err, content)

    def test_header_quiet_and_chosen_columns(self):
        fasta = b">a\tfirst\nMKV\n>b\nMBV\n"
        status, out, err = run(["--residues", "standard", "--columns", "id,length,pi,error", "-"], stdin=fasta)
        self.assertEqual(status, 1)
        # pI of MKV: 8.50 from Biopython's ProteinAnalysis("MKV").isoelectric_point()
        self.assertEqual(out.split(b"\n")[:2], [b"id\tlength\tpi\terror", b"a\t3\t8.50\t"])
        self.assertIn("1 of 2 records have an invalid code", err)
        status, out, err = run(["--residues", "standard", "--no-header", "--quiet", "-f", "csv", "-c", "length,id",
                                "-"], stdin=fasta)
        self.assertEqual((status, out, err), (1, b"3,a\r\n,b\r\n", ""))
        status, out, err = run(["--columns", "id,lenght", "-"], stdin=fasta)
        self.assertEqual((status, out), (2, b""))
        self.assertIn('unknown column "lenght" (choose from file,id,description,length,', err)

    def test_help_and_version(self):
        status, out, _ = run(["--help"], data=False)
        self.assertEqual(status, 0)
        self.assertIn(b"Examples:", out)
        for option in (b"--on-invalid", b"--no-header", b"--quiet", b"--columns"):
            self.assertIn(option, out)
        status, out, _ = run(["--version"], data=False)
        self.assertEqual((status, out.startswith(b"ormidex-stats ")), (0, True))


UBIQUITIN = b">ubi human ubiquitin\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG\n"


class Science(unittest.TestCase):
    def test_pk_set_charge_at_any_ph_and_gravy_scale(self):
        status, out, err = run(["-s", "properties", "--pk-set", "emboss", "--ph", "7.4", "--ph", "0",
                                "--ph", "7", "--ph", "7.40", "--gravy-scale", "HOPPWOODS", "-"], stdin=UBIQUITIN)
        self.assertEqual(status, 0, err)
        (row,) = rows(out)
        names = list(row)
        self.assertEqual(names[names.index("charge_ph7"):names.index("charge_ph7") + 3],
                         ["charge_ph7", "charge_ph7.4", "charge_ph0"])
        self.assertEqual(row["pi"], "7.01")        # EMBOSS 6.6 iep: 7.0114
        self.assertEqual(row["gravy"], "0.274")    # Biopython 1.80, ProtParamData.hw mean: 0.273684
        status, out, _ = run(["-s", "properties", "--ph", "7.4", "--ph", "5.5", "-"], stdin=UBIQUITIN)
        (row,) = rows(out)
        # Biopython 1.80 (Bjellqvist): pI 6.5616, charge_at_pH(7.4) -0.6897, (5.5) 1.3937; half-life,
        # atoms and fractions: the N-end rule tables for M, ProtParam's formula, secondary_structure_fraction().
        self.assertEqual([row[k] for k in ("pi", "charge_ph7.4", "charge_ph5.5", "gravy")],
                         ["6.56", "-0.69", "1.39", "-0.489"])
        self.assertEqual([row[k] for k in ("half_life_mammalian", "half_life_yeast", "half_life_ecoli", "atoms",
                                           "helix_fraction", "turn_fraction", "sheet_fraction")],
                         ["30 h", ">20 h", ">10 h", "1231", "0.303", "0.184", "0.237"])

        # GRAVY on the scale mapped onto 0 to 1 ((v - lowest) / (highest - lowest), by hand from the
        # published tables): Kyte-Doolittle (-0.489474 + 4.5) / 9 = 0.445614; Biopython 1.80's gravy()
        # with ProtParamData.hw so mapped: 0.574013; AAindex's BASU050103 so mapped: 0.424846.
        for args, gravy in [(["--gravy-normalise"], "0.446"),
                            (["--gravy-scale", "hw", "--gravy-normalise"], "0.574"),
                            (["--gravy-normalise", "--gravy-scale", "basu050103"], "0.425")]:
            status, out, err = run(["-s", "properties"] + args + ["-"], stdin=UBIQUITIN)
            self.assertEqual(status, 0, err)
            self.assertEqual(rows(out)[0]["gravy"], gravy, args)
        for args, needle in [(["--pk-set", "nope"], "IPC_protein"), (["--ph", "14.5"], "--ph"),
                             (["--ph", "-1"], "--ph"), (["--gravy-scale", "nope"], "KyteDoolittle")]:
            status, _, err = run(["-s", "properties"] + args + ["-"], stdin=UBIQUITIN)
            self.assertEqual(status, 2, args)
            self.assertIn(needle, err, args)
        for args in (["--ph", "7.4"], ["--gravy-normalise"]):
            status, _, err = run(args + ["-"], stdin=UBIQUITIN)
            self.assertEqual(status, 2, args)
            self.assertIn("properties", err, args)

    def test_extended_residues_and_stops(self):
        # The repository's real proteins with Sec, Pyl, ambiguity codes and trailing stops written in.
        fasta = fixture("extended_proteome.fa")
        status, out, err = run(["--residues", "extended", "--statistics", "all", "--pk-set", "IPC_protein",
                                "--ph", "7.4", fasta])
        self.assertEqual(status, 0, err)
        got = rows(out)
        self.assertEqual([r["error"] for r in got], [""] * 7)
        # EMBOSS 6.6 pepstats on the same file: "Molecular weight = ..."
        pepstats = [8564.84, 3476.86, 2430.61, 3438.50, 2847.49, 4513.11, 1457.76]
        for row, want in zip(got, pepstats):
            self.assertAlmostEqual(float(row["mol_weight"]), want, delta=0.01, msg=row["id"])
        self.assertEqual([r["stop"] for r in got], ["true", "false", "true", "true", "true", "false", "false"])
        self.assertEqual([r["length"] for r in got], ["76", "30", "21", "29", "26", "42", "11"])
        self.assertEqual([(r["U"], r["O"], r["B"], r["Z"], r["J"], r["X"]) for r in got[1:]],
                         [("1", "0", "0", "0", "0", "0"), ("1", "0", "0", "0", "0", "0"),
                          ("0", "0", "0", "0", "0", "1"), ("0",) * 6, ("0", "0", "1", "1", "1", "0"),
                          ("0", "1", "0", "0", "0", "0")])
        # Formulas: an ambiguity code has none; Se follows S.
        self.assertEqual([r["formula"] == "" for r in got], [False, False, False, True, False, True, False])
        self.assertTrue(got[1]["formula"].endswith("S1Se1"), got[1]["formula"])
        self.assertEqual(got[3]["atoms"], "")
        self.assertIn("charge_ph7.4", got[0])

        # The extended set is the default.
        self.assertEqual(run(["--statistics", "all", "--pk-set", "IPC_protein", "--ph", "7.4", fasta]),
                         (status, out, err))
        # The standard set refuses U, X and '*' as it always did.
        status, out, _ = run(["--residues", "standard", fasta])
        self.assertEqual(status, 1)
        self.assertEqual([r["error"] != "" for r in rows(out)], [True, True, True, True, True, True, True])

        cases = [
            (b">a\nMK*L\n", 'Invalid IUP/IUPAC code "*" at position 3!'),
            (b">a\nMK**\n", 'Invalid IUP/IUPAC code "*" at position 3!'),
            (b">a\nMK\n*\n\n", ""),
            (b">a\nmku*\n", 'Invalid IUP/IUPAC code "m" at position 1!'),
        ]
        for fasta_text, error in cases:
            status, out, _ = run(["--residues", "extended", "-"], stdin=fasta_text)
            (row,) = rows(out)
            self.assertEqual((status, row["error"]), (1 if error else 0, error), fasta_text)
        status, out, _ = run(["--residues", "extended", "--three-letter", "-"], stdin=b">a\nMetSecXaaLys\n")
        (row,) = rows(out)
        self.assertEqual((status, row["U"], row["X"], row["length"]), (0, "1", "1", "4"))
        status, out, _ = run(["--residues", "extended", "profile", "--window", "3", "-"], stdin=b">a\nAXIU*\n")
        # Kyte & Doolittle: (A 1.8 + I 4.5) / 2, then I alone
        self.assertEqual((status, [r["value"] for r in rows(out)]), (0, ["3.150", "4.500"]))

    def test_instability_of_fewer_than_two_residues_is_empty(self):
        # No dipeptide, no index and no class: empty in TSV and CSV, null in JSON Lines.
        fasta = b">one\nW\n>none\n\n>two\nMK\n"
        for fmt in ("tsv", "csv", "jsonl"):
            status, out, err = run(["-f", fmt, "-c", "id,length,instability_index,unstable", "-"], stdin=fasta)
            self.assertEqual(status, 0, err)
            # Biopython 1.80 ProteinAnalysis("MK").instability_index(): 10 / 2 * DIWV(M, K) 1.0 = 5.0
            self.assertEqual([list(r.values()) for r in rows(out, fmt)],
                             [["one", "1", "", ""], ["none", "0", "", ""], ["two", "2", "5.00", "false"]], fmt)
        status, out, _ = run(["-f", "jsonl", "-c", "id,instability_index,unstable", "-"], stdin=b">one\nW\n")
        self.assertEqual(out, b'{"id":"one","instability_index":null,"unstable":null}\n')

    def test_new_columns_are_chosen_by_name_in_every_format(self):
        fasta = UBIQUITIN.rstrip(b"\n") + b"*\n>b a\tb\\c\nMKX*\n"
        args = ["--residues", "extended", "--ph", "7.4", "--columns",
                "id,description,stop,U,X,charge_ph7.4,atoms,half_life_yeast", "-"]
        # Biopython 1.80 charge_at_pH(7.4): ubiquitin -0.6897, "MK" 0.2824 (X carries no charge and
        # leaves Bjellqvist's plain C-terminal pK, as K does there); ubiquitin's atoms 1231 (ProtParam).
        want = [["ubi", "human ubiquitin", "true", "0", "0", "-0.69", "1231", ">20 h"],
                ["b", "a\tb\\c", "true", "0", "1", "0.28", "", ">20 h"]]
        for fmt in ("tsv", "csv", "jsonl"):
            status, out, err = run(["--format", fmt] + args, stdin=fasta)
            self.assertEqual(status, 0, err)
            got = rows(out, fmt)
            self.assertEqual([list(r) for r in got], [args[5].split(",")] * 2, fmt)
            self.assertEqual([list(r.values()) for r in got], want, fmt)
        status, out, _ = run(["--no-header"] + args, stdin=fasta)
        self.assertEqual(out.split(b"\n")[1], b"b\ta\\tb\\\\c\ttrue\t0\t1\t0.28\t\t>20 h")
        # A column of an option not given is unknown.
        for columns, extra in (("id,charge_ph7.4", []), ("id,stop", ["--residues", "standard"]),
                               ("id,U", ["--ph", "7.4", "--residues", "standard"])):
            status, out, err = run(extra + ["--columns", columns, "-"], stdin=fasta)
            self.assertEqual((status, out), (2, b""), columns)
            self.assertIn("unknown column", err, columns)

    def test_crc64_and_md5_identify_the_sequence(self):
        # UniProt P69905 (HBA_HUMAN), its SQ line: "SEQUENCE 142 AA; 15258 MW; 15E13666573BBBAE CRC64;".
        hba = (b"MVLSPADKTNVKAAWGKVGAHAGEYGAEALERMFLSFPTTKTYFPHFDLSHGSAQVKGHGKKVADALTNAVAHVDDMPNALSALSDLHAHKLRVDP"
               b"VNFKLLSHCLLVTLAAHLPAEFTPAVHASLDKFLASVSTVLTSKYR")
        wrapped = b"\n".join(hba[i:i + 60] for i in range(0, len(hba), 60))
        fasta = (b">sp|P69905|HBA_HUMAN\n" + wrapped + b"\n>stop\n" + hba + b"*\n>lower\n" + hba.lower() +
                 b"\n>bad\nMK1\n")
        status, out, err = run(["--lowercase", "-c", "id,crc64,md5", "-"], stdin=fasta)
        self.assertEqual(status, 1, err)
        got = [(r["id"], r["crc64"], r["md5"]) for r in rows(out)]
        # md5: of the sequence as it stands, as seqkit fx2tab -s -I and Python's hashlib give it.
        md5 = [hashlib.md5(seq).hexdigest() for seq in (hba, hba + b"*", hba.lower())]
        self.assertEqual(got, [("sp|P69905|HBA_HUMAN", "15E13666573BBBAE", md5[0]),
                               ("stop", "15E13666573BBBAE", md5[1]),
                               ("lower", "15E13666573BBBAE", md5[2]), ("bad", "", "")])

        def crc64(seq):
            # SWISS-PROT's CRC64: x^64 + x^4 + x^3 + x + 1, reflected, from 0, no final XOR.
            crc = 0
            for byte in seq:
                crc ^= byte
                for _ in range(8):
                    crc = (crc >> 1) ^ (0xD800000000000000 if crc & 1 else 0)
            return "%016X" % crc

        self.assertEqual(crc64(hba), "15E13666573BBBAE")
        # A protein longer than the 1 MB pieces a body is handed over in, with its stop.
        table = [int(crc64(bytes([i])), 16) for i in range(256)]
        long_seq = (hba * 9000)[:1_200_000]
        crc = 0
        for byte in long_seq:
            crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF]
        long_fasta = b">long\n" + b"\n".join(long_seq[i:i + 60] for i in range(0, len(long_seq), 60)) + b"*\n"
        status, out, _ = run(["-c", "crc64,md5", "-"], stdin=long_fasta)
        self.assertEqual((status, rows(out)), (0, [{"crc64": "%016X" % crc,
                                                    "md5": hashlib.md5(long_seq + b"*").hexdigest()}]))
        status, out, _ = run(["-c", "id,crc64,md5", fixture("real_proteins.fa")])
        got = rows(out)
        seqs = [b"".join(r.split(b"\n")[1:]) for r in open(fixture("real_proteins.fa"), "rb").read().split(b">")[1:]]
        self.assertEqual([(r["crc64"], r["md5"]) for r in got],
                         [(crc64(q), hashlib.md5(q).hexdigest()) for q in seqs])
        if shutil.which("seqkit"):
            done = subprocess.run(["seqkit", "fx2tab", "-n", "-i", "-s", "-I", fixture("real_proteins.fa")],
                                  capture_output=True, check=True)
            self.assertEqual([line.split(b"\t")[1].decode() for line in done.stdout.splitlines()],
                             [r["md5"] for r in got])
        # Only by name: neither is a default column, in the bare rows or with every statistic.
        for args in ([], ["-s", "all"]):
            _, out, _ = run(args + ["-"], stdin=b">a\nMK\n")
            self.assertFalse({"crc64", "md5"} & set(rows(out)[0]), args)

    def test_profile_is_biopythons_edge_weighted_profile(self):
        # Biopython 1.80: ProteinAnalysis(ubiquitin).protein_scale(ProtParamData.kd, 9, 0.4)
        first = [1.095, 0.704167, 0.5375, 0.100833, -0.013333]
        last = [1.228333, 0.998333, 0.363333]
        for fmt in ("tsv", "csv", "jsonl"):
            status, out, err = run(["profile", "--window", "9", "--edge", "0.4", "--format", fmt, "-"],
                                   stdin=UBIQUITIN)
            self.assertEqual(status, 0, err)
            got = rows(out, fmt)
            self.assertEqual(len(got), 68)
            self.assertEqual({r["id"] for r in got}, {"ubi"})
            self.assertEqual([int(r["position"]) for r in got], list(range(5, 73)))
            values = [float(r["value"]) for r in got]
            for want, value in zip(first + last, values[:5] + values[-3:]):
                self.assertAlmostEqual(value, want, delta=0.0005 + 1e-9)

        status, out, err = run(["profile", "--residues", "standard", "--scale", "hoppwoods", "--window", "3", "-"],
                               stdin=b">a\nMKZ\n>b\nRDK\n")
        self.assertEqual(status, 1)
        self.assertEqual(rows(out), [{"id": "b", "position": "2", "value": "3.000"}])  # Hopp & Woods: R D K 3.0
        self.assertIn('a: Invalid IUP/IUPAC code "Z" at position 3!', err)
        for args in (["--window", "8"], ["--window", "43"], ["--edge", "1.5"], ["--scale", "nope"]):
            status, _, err = run(["profile"] + args + ["-"], stdin=UBIQUITIN)
            self.assertEqual(status, 2, args)


# Kyte & Doolittle, J. Mol. Biol. 1982, 157:105, and Hopp & Woods, PNAS 1981, 78:3824, as AAindex1
# 9.2 lists them (KYTJ820101, HOPT810101), in the order A C D E F G H I K L M N P Q R S T V W Y.
KYTE_DOOLITTLE = [1.8, 2.5, -3.5, -3.5, 2.8, -0.4, -3.2, 4.5, -3.9, 3.8, 1.9, -3.5, -1.6, -3.5, -4.5, -0.8, -0.7,
                  4.2, -0.9, -1.3]
HOPP_WOODS = [-0.5, -1, 3, 3, -2.5, 0, -0.5, -1.8, 3, -1.8, -1.3, 0.2, 0, 0.2, 3, 0.3, -0.4, -1.5, -3.4, -2.3]


class ScaleFiles(unittest.TestCase):
    """A scale from a file of one's own gives the bytes of the same index chosen by accession, and a
    bad file stops the run before anything is written."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(text.encode() if isinstance(text, str) else text)
        return path

    def scale(self, name, values, sep=" "):
        return self.write(name, "# values by letter\n" + "".join(
            f"{letter}{sep}{value}\n" for letter, value in zip("ACDEFGHIKLMNPQRSTVWY", values)))

    def test_a_file_gives_the_bytes_of_its_index(self):
        chains = UBIQUITIN + b">x with U and X\nMKUVLAXXWYRDEEKLLAG\n"
        kd, hw = self.scale("kd.txt", KYTE_DOOLITTLE), self.scale("hw.csv", HOPP_WOODS, ",")
        for file, accession in ((kd, "KYTJ820101"), (hw, "HOPT810101")):
            for extra in ([], ["--edge", "0.3", "--edge-model", "exponential", "--normalise"], ["-f", "jsonl"]):
                status, want, err = run(["profile", "--window", "7", "--scale", accession] + extra + ["-"],
                                        stdin=chains)
                self.assertEqual(status, 0, err)
                status, got, err = run(["profile", "--window", "7", "--scale-file", file] + extra + ["-"],
                                       stdin=chains)
                self.assertEqual((status, got), (0, want), (file, extra, err))
            for extra in ([], ["--gravy-normalise"]):
                want = run(["-s", "properties", "--gravy-scale", accession] + extra + ["-"], stdin=chains)[1]
                got = run(["-s", "properties", "--gravy-scale-file", file] + extra + ["-"], stdin=chains)
                self.assertEqual((got[0], got[1]), (0, want), (file, extra, got[2]))

    def test_a_bad_file_is_refused_before_anything_is_written(self):
        kd = self.scale("kd.txt", KYTE_DOOLITTLE)
        with open(kd) as f:
            text = f.read()
        repeated = self.write("twice.txt", text + "a 2\n")
        cases = [
            (["profile", "--scale-file", repeated], "--scale-file: " + repeated + ":22: A is given twice (first at "
                                                    "line 2)"),
            (["profile", "--scale-file", self.write("empty.txt", "")], "empty.txt: holds no values"),
            (["profile", "--scale-file", self.write("bin.txt", b"\x89PNG\r\n\x1a\n")],
             "bin.txt:2: holds the control byte 0x1A: not a text file"),
            (["profile", "--scale-file", os.path.join(self.dir, "none.txt")],
             "none.txt: cannot be read (No such file or directory)"),
            (["profile", "--scale-file", kd, "--scale", "kd"], "--scale-file: give --scale or --scale-file, not both"),
            (["profile", "--kind", "charge", "--scale-file", kd], "--scale-file: needs --kind scale"),
            (["-s", "properties", "--gravy-scale-file", self.write("nan.txt", text.replace("4.2", "NaN"))],
             '--gravy-scale-file: ' + os.path.join(self.dir, "nan.txt") + ':19: "NaN" is not a finite number'),
            (["-s", "properties", "--gravy-scale-file", kd, "--gravy-scale", "hw"],
             "give --gravy-scale or --gravy-scale-file, not both"),
            (["--gravy-scale-file", kd], "--gravy-scale-file: needs the properties statistic"),
        ]
        output = os.path.join(self.dir, "out.tsv")
        for args, needle in cases:
            status, out, err = run(args + ["-o", output, "-"], stdin=UBIQUITIN)
            self.assertEqual(status, 2, (args, err))
            self.assertIn(needle, err, args)
            self.assertEqual(err.count("\n"), 2, (args, err))
            self.assertFalse(os.path.exists(output), args)


class CommandLine(unittest.TestCase):
    """The surface of the commands: subcommands, options before or after their name, help, version,
    standard output, compressed output, and every number and name checked."""

    def test_usage_errors_exit_2_with_one_message(self):
        # (arguments, a part of the message): each a usage error, never an abort.
        cases = [
            (["profile", "--window", "abc", "-"], '--window: "abc" is not a whole number'),
            (["profile", "--window", "99999999999", "-"], "give an odd number from 3 to 41"),
            (["profile", "--window", "8", "-"], "give an odd number"),
            (["profile", "--edge", "nan", "-"], '--edge: "nan" is not a weight from 0 to 1'),
            (["profile", "--edge", "-inf", "-"], "is not a weight"),
            (["profile", "--scale", "nope", "-"], 'unknown scale "nope" (choose from KyteDoolittle,'),
            (["-s", "properties", "--ph", "nan", "-"], '--ph: "nan" is not a pH from 0 to 14'),
            (["-s", "properties", "--ph", "-nan", "-"], "is not a pH"),
            (["-s", "properties", "--ph", "inf", "-"], "is not a pH"),
            (["-s", "properties", "--ph", "7,4", "-"], "is not a number"),
            (["-s", "properties", "--pk-set", "nope", "-"], 'unknown pK set "nope" (choose from Bjellqvist,'),
            (["-j", "0", "-"], '--threads: "0" is not a number of threads from 1 to 64'),
            (["-j", "65", "-"], "from 1 to 64"),
            (["-j", "x", "-"], "is not a whole number"),
            (["report", "-j", "1e3", "-", "-o", "r.html"], "is not a whole number"),
            (["--residues", "all", "-"], 'unknown residue set "all"'),
            (["--format", "xml", "-"], 'unknown format "xml" (choose from tsv, csv, jsonl)'),
            (["--columns", "id,id", "-"], 'column "id" is named twice'),
            (["--columns", "", "-"], "no columns given"),
            (["--columns", "id,,length", "-"], "an empty column name"),
            (["profile", "-s", "all", "-"], "--statistics: not an option of 'ormidex-stats profile'"),
            (["report", "--format", "csv", "-", "-o", "r.html"], "--format: not an option of 'ormidex-stats report'"),
            (["report", "-"], "--output is required"),
            (["x.fa", "report"], "give the command's name before its files"),
            (["help", "nope"], 'unknown command "nope"'),
        ]
        for args, needle in cases:
            status, out, err = run(args, stdin=UBIQUITIN)
            self.assertEqual(status, 2, (args, err))
            self.assertIn(needle, err, args)
            self.assertEqual(err.count("\n"), 2, (args, err))  # the message and "Try ... --help"
            self.assertNotIn("terminate", err, args)

    def test_every_numeric_option_refuses_what_is_no_number_in_its_range(self):
        # Each option of each command that takes a number, as its help lists it (N, K: whole
        # numbers; X, W: real ones), on values no option takes.
        commands = {"": [], "profile": [], "report": ["-o", os.devnull], "features": ["--set", "aac"]}
        bad = ["nan", "-nan", "inf", "-inf", "abc", "1e999", "", "7,4", "0x10"]
        seen = set()
        for command, needs in commands.items():
            status, out, _ = run(([command] if command else []) + ["--help"])
            self.assertEqual(status, 0)
            options = re.findall(r"^\s+(?:-\w,)?(--[\w-]+) ([NKXW])\s", out.decode(), re.M)
            self.assertTrue(options, command)
            for option, kind in options:
                seen.add(option)
                for value in bad + (["2.5", "99999999999999999999"] if kind in "NK" else []):
                    args = ([command] if command else []) + needs + [option, value, "-"]
                    status, _, err = run(args, stdin=UBIQUITIN)
                    self.assertEqual(status, 2, (args, err))
                    self.assertEqual(err.count("\n"), 2, (args, err))  # the message and "Try ... --help"
                    self.assertNotIn("terminate", err, args)
        self.assertLessEqual({"--threads", "--max-records", "--ph", "--sec-pka", "--hmoment-window", "--window",
                              "--edge", "--max-identical", "--lag", "--lambda", "--weight", "--gap"}, seen)

    def test_options_before_or_after_the_command_mean_the_same(self):
        fasta = UBIQUITIN + b">x\nMKXV\n"
        pairs = [
            (["--residues", "extended", "-f", "csv", "profile", "--window", "3", "-"],
             ["profile", "--window", "3", "-", "--residues", "extended", "-f", "csv"]),
            (["-q", "--three-letter", "profile", "-"], ["profile", "--three-letter", "-q", "-"]),
            (["-j", "2", "profile", "--scale", "kd", "-"], ["profile", "-j", "2", "--scale", "KyteDoolittle", "-"]),
            (["-s", "properties", "--gravy-scale", "hw", "-"], ["-s", "properties", "--gravy-scale", "HOPPWOODS", "-"]),
            (["-o", "-", "-"], ["-"]),
        ]
        for before, after in pairs:
            one, two = run(before, stdin=fasta), run(after, stdin=fasta)
            self.assertEqual(one, two, (before, after))
            self.assertIn(one[0], (0, 1), one[2])
            self.assertTrue(one[1], before)

    def test_report_as_a_subcommand(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "in.fa")
            with open(path, "wb") as f:
                f.write(UBIQUITIN + b">bad\nMK1\n")
            html = os.path.join(tmp, "r.html")
            # Options of the root before the name; -q keeps the summary line off standard error.
            status, out, err = run(["-q", "report", path, "-o", html])
            self.assertEqual((status, out, err), (0, b"", ""))
            with open(html, "rb") as f:
                page = f.read()
            self.assertTrue(page.startswith(b"<!DOCTYPE html>"), page[:40])
            status, out, err = run(["report", "--quiet", path, "-o", "-"])
            self.assertEqual((status, err), (0, ""))
            self.assertTrue(out.startswith(b"<!DOCTYPE html>"), out[:40])
            status, out, err = run(["report", path, "-o", html, "--json", "-"])
            self.assertEqual(status, 0, err)
            self.assertIsInstance(json.loads(out), dict)
            self.assertIn("1 of 2 records have an invalid code", err)
            status, out, err = run(["report", path, "-o", html + ".gz"])
            self.assertEqual(status, 0, err)
            with gzip.open(html + ".gz", "rb") as f:
                self.assertTrue(f.read().startswith(b"<!DOCTYPE html>"))
            # A file named like the command is read as ./report.
            with open(os.path.join(tmp, "report"), "wb") as f:
                f.write(UBIQUITIN)
            status, out, err = run(["./report"], cwd=tmp)
            self.assertEqual(status, 0, err)
            self.assertEqual(rows(out)[0]["id"], "ubi")

    def test_help_and_version_in_every_command(self):
        status, out, _ = run(["--help"], data=False)
        self.assertEqual(status, 0)
        subcommands = out.split(b"Subcommands:")[1]
        for name in (b"report", b"profile", b"help"):
            self.assertIn(b"\n  " + name + b" ", subcommands, name)
        self.assertEqual(run(["help"], data=False)[1], out)
        for command in ("report", "profile"):
            status, helped, _ = run(["help", command], data=False)
            self.assertEqual((status, helped), run([command, "--help"], data=False)[:2], command)
            self.assertIn(b"Usage: ormidex-stats " + command.encode(), helped)
        with open(os.path.join(FIXTURES, "..", "..", "..", "CMakeLists.txt")) as f:
            version = re.search(r"project\(Ormidex VERSION ([0-9.]+)", f.read()).group(1)
        for args in (["-V"], ["--version"], ["report", "-V"], ["profile", "--version"], ["-q", "report", "-V"],
                     ["help", "-V"]):
            self.assertEqual(run(args, data=False)[:2], (0, b"ormidex-stats %s\n" % version.encode()), args)

    def test_output_to_standard_output_and_compressed_files(self):
        status, plain, _ = run(["-s", "all", "-"], stdin=UBIQUITIN)
        self.assertEqual(status, 0)
        self.assertEqual(run(["-s", "all", "-o", "-", "-"], stdin=UBIQUITIN)[1], plain)
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("rows.tsv.gz", "rows.tsv.bgz"):
                path = os.path.join(tmp, name)
                status, out, err = run(["-s", "all", "-o", path, "-"], stdin=UBIQUITIN)
                self.assertEqual((status, out, err), (0, b"", ""))
                with gzip.open(path, "rb") as f:
                    self.assertEqual(f.read(), plain, name)
            # BGZF: each block names its size (BC), then the empty end block, as bgzip writes it.
            with open(os.path.join(tmp, "rows.tsv.bgz"), "rb") as f:
                data = f.read()
            self.assertEqual(data[12:14], b"BC")
            self.assertEqual(data[-28:], bgzf(b"", 1))
            path = os.path.join(tmp, "profile.csv.gz")
            self.assertEqual(run(["profile", "-f", "csv", "-o", path, "-"], stdin=UBIQUITIN)[0], 0)
            with gzip.open(path, "rb") as f:
                self.assertEqual(f.read(), run(["profile", "-f", "csv", "-"], stdin=UBIQUITIN)[1])


class Completions(unittest.TestCase):
    """The bash and zsh completions written at build time beside the program, from its option table."""

    BASH = os.path.join(os.path.dirname(STATS), "ormidex-stats.bash")
    ZSH = os.path.join(os.path.dirname(STATS), "_ormidex-stats")

    def complete(self, *words):
        script = 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _ormidex_stats; ' \
                 'printf "%s\\n" "${COMPREPLY[@]}"'
        with tempfile.TemporaryDirectory() as empty:  # no file names among the words
            done = subprocess.run(["bash", "-c", script, "bash", self.BASH, "ormidex-stats"] + list(words),
                                  capture_output=True, text=True, timeout=30, cwd=empty)
        self.assertEqual(done.returncode, 0, done.stderr)
        return set(done.stdout.split())

    def test_bash_offers_each_commands_options_and_values(self):
        # Every long option of each command's --help, and nothing it lacks.
        for command in ([], ["report"], ["profile"]):
            _, helped, _ = run(command + ["--help"], data=False)
            options = set(re.findall(r"--[a-z][a-z-]*", helped.split(b"Examples:")[0].decode()))
            offered = {w for w in self.complete(*command, "--") if w.startswith("--")}
            self.assertEqual(offered, options, command)
        cases = [
            (["profile", "--scale", "H"], {"HoppWoods"}),
            (["profile", "--scale", "h"], {"hw"}),
            (["--pk-set", "IPC"], {"IPC_protein", "IPC_peptide"}),
            (["-q", "report", "--residues", ""], {"standard", "extended"}),
            (["-f", "j"], {"jsonl"}),
            (["--on-invalid", "s"], {"skip"}),
            (["help", "re"], {"report"}),
            (["rep"], {"report"}),
        ]
        for words, want in cases:
            self.assertEqual(self.complete(*words), want, words)

    def test_zsh_script_parses(self):
        if subprocess.run(["sh", "-c", "command -v zsh"], capture_output=True).returncode != 0:
            self.skipTest("zsh is not installed (scripts/setup.sh test installs it)")
        done = subprocess.run(["zsh", "-n", self.ZSH], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        with open(self.ZSH) as f:
            text = f.read()
        self.assertTrue(text.startswith("#compdef ormidex-stats\n"))
        for option in ("--gravy-scale", "--window", "--multiqc", "--background"):
            self.assertIn(option, text)


class Golden(unittest.TestCase):
    """Fixed outputs of a few fixtures, checked by hand once and compared byte for byte: any change
    of the output shows here first. golden/NAME.fa[.gz] gives the rows NAME.expected.{tsv,csv,jsonl}
    and their messages NAME.expected.err, the profile NAME.expected.profile.tsv, the report's JSON
    NAME.expected.report.json (its date pinned by SOURCE_DATE_EPOCH) and its MultiQC files
    NAME.expected.mqc.FILE, the report of the fixtures in REPORTED only (one report's JSON holds
    every histogram: a third of a megabyte). tests/cli/regenerate_golden.sh writes them anew, on
    purpose only."""

    GOLDEN = os.path.join(os.path.dirname(FIXTURES), "golden")
    REGENERATE = os.environ.get("ORMIDEX_REGENERATE_GOLDEN") == "1"
    REPORTED = ("refused.fa",)

    def check(self, name, produced):
        path = os.path.join(self.GOLDEN, name)
        if self.REGENERATE:
            with open(path, "wb") as f:
                f.write(produced)
            return
        with open(path, "rb") as f:
            self.assertEqual(produced, f.read(), name)

    def inputs(self):
        names = sorted(f for f in os.listdir(self.GOLDEN) if f.endswith((".fa", ".fa.gz")))
        self.assertTrue(names, self.GOLDEN)
        return names

    def test_outputs_are_byte_for_byte_the_checked_ones(self):
        for name in self.inputs():
            stem = name.split(".fa")[0]
            for fmt in ("tsv", "csv", "jsonl"):
                _, out, err = run(["--residues", "standard", "--format", fmt, name], cwd=self.GOLDEN)
                self.check("%s.expected.%s" % (stem, fmt), out)
                self.check(stem + ".expected.err", err.encode())

    def test_profiles_reports_and_multiqc_files_are_the_checked_ones(self):
        for name in self.inputs():
            stem = name.split(".fa")[0]
            with tempfile.TemporaryDirectory() as folder:
                # The same words in every checkout: the input by its plain name, the table built in.
                shutil.copy(os.path.join(self.GOLDEN, name), os.path.join(folder, name))
                done = subprocess.run([STATS, "profile", name], capture_output=True, timeout=60, cwd=folder)
                self.check(stem + ".expected.profile.tsv", done.stdout)
                if name not in self.REPORTED:
                    continue
                environment = dict(os.environ, SOURCE_DATE_EPOCH="0")
                subprocess.run([STATS, "report", name, "-o", "r.html", "--json", "r.json", "--multiqc", "mqc"],
                               capture_output=True, timeout=60, cwd=folder, env=environment)
                with open(os.path.join(folder, "r.json"), "rb") as f:
                    self.check(stem + ".expected.report.json", f.read())
                for file in sorted(os.listdir(os.path.join(folder, "mqc"))):
                    with open(os.path.join(folder, "mqc", file), "rb") as f:
                        self.check("%s.expected.mqc.%s" % (stem, file), f.read())


if __name__ == "__main__":
    unittest.main(verbosity=1)
