#!/usr/bin/env python3
"""Runs ormidex-stats as a user would, on small fixtures, and reads what it writes back with
Python's own csv and json modules.

    check_stats.py ORMIDEX_STATS AA_TXT FIXTURE_DIR
"""
import csv
import gzip
import io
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
        status, out, _ = run(["--format", "jsonl", "-"], stdin=fasta)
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
        }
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

    def test_data_file_found_in_the_working_directory(self):
        with open(DATA, "rb") as f:
            self.temp.file("aa.txt", f.read())
        status, out, _ = run([fixture("real_proteins.fa")], data=False, cwd=self.temp.dir.name)
        self.assertEqual((status, out), (0, self.expected))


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
            (["--three-letter"], "AlaAsx", 'Invalid 3-letter code "Asx" at position 4!'),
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
        fasta = b">a first\nMKV\n>b second\nMK\nVXL\n>c third\nGG\n"
        status, out, err = run(["-"], stdin=fasta)
        self.assertEqual(status, 1)
        got = rows(out)
        self.assertEqual([r["id"] for r in got], ["a", "b", "c"])
        self.assertEqual((got[1]["error"], got[1]["line"], got[1]["column"]),
                         ('Invalid IUP/IUPAC code "X" at position 4!', "5", "2"))
        self.assertEqual((got[1]["length"], got[1]["mol_weight"], got[1]["A"]), ("", "", ""))
        self.assertIn("1 of 3 records have an invalid code", err)

        status, out, err = run(["--on-invalid=skip", "-"], stdin=fasta)
        self.assertEqual((status, [r["id"] for r in rows(out)]), (1, ["a", "c"]))

        status, out, err = run(["--on-invalid", "fail", "-"], stdin=fasta)
        self.assertEqual((status, [r["id"] for r in rows(out)]), (1, ["a"]))
        self.assertEqual(err, 'ormidex-stats: standard input:5:2: b: Invalid IUP/IUPAC code "X" at position 4!\n')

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
            ([self.temp.file("t.fa.gz", gzip.compress(b">a\nMKVLA\n" * 1000)[:-30])], "truncated gzip"),
            ([self.temp.file("c.fa.gz", b"\x1f\x8b\x08\x00garbagegarbage")], "gzip"),
        ]
        for args, needle in cases:
            status, _, err = run(args)
            self.assertEqual(status, 2, (args, err))
            self.assertIn(needle, err, args)
            self.assertTrue(err.startswith("ormidex-stats: "), err)

        status, _, err = run([text], data=False, cwd=self.temp.dir.name)
        self.assertEqual(status, 2)
        self.assertIn("--data", err)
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
        status, out, err = run(["--columns", "id,length,pi,error", "-"], stdin=fasta)
        self.assertEqual(status, 1)
        # pI of MKV: 8.50 from Biopython's ProteinAnalysis("MKV").isoelectric_point()
        self.assertEqual(out.split(b"\n")[:2], [b"id\tlength\tpi\terror", b"a\t3\t8.50\t"])
        self.assertIn("1 of 2 records have an invalid code", err)
        status, out, err = run(["--no-header", "--quiet", "-f", "csv", "-c", "length,id", "-"], stdin=fasta)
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


class Golden(unittest.TestCase):
    """Fixed outputs of a few fixtures, checked by hand once and compared byte for byte: any change
    of the output shows here first. golden/NAME.fa[.gz] gives NAME.expected.{tsv,csv,jsonl} and the
    messages NAME.expected.err."""

    GOLDEN = os.path.join(os.path.dirname(FIXTURES), "golden")

    def test_outputs_are_byte_for_byte_the_checked_ones(self):
        inputs = sorted(f for f in os.listdir(self.GOLDEN) if f.endswith((".fa", ".fa.gz")))
        self.assertTrue(inputs, self.GOLDEN)
        for name in inputs:
            stem = name.split(".fa")[0]
            for fmt in ("tsv", "csv", "jsonl"):
                _, out, err = run(["--format", fmt, name], cwd=self.GOLDEN)
                with open(os.path.join(self.GOLDEN, "%s.expected.%s" % (stem, fmt)), "rb") as f:
                    self.assertEqual(out, f.read(), (name, fmt))
                with open(os.path.join(self.GOLDEN, stem + ".expected.err"), "rb") as f:
                    self.assertEqual(err, f.read().decode(), (name, fmt))


if __name__ == "__main__":
    unittest.main(verbosity=1)
