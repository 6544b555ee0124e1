#!/usr/bin/env python3
"""Runs ormidex-stats features as a user would and reads what it writes back with Python's csv
module, numpy and scipy (where installed).

    check_features.py ORMIDEX_STATS AA_TXT
"""
import csv
import gzip
import io
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

STATS, DATA = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]


def run(args, stdin=b"", cwd=None):
    done = subprocess.run([STATS, "features", "--data", DATA] + args, input=stdin, capture_output=True, timeout=120,
                          cwd=cwd)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def table(text, delimiter="\t"):
    return list(csv.DictReader(io.StringIO(text.decode("utf-8"), newline=""), delimiter=delimiter))


def big_fasta(records, seed=5):
    rng = random.Random(seed)
    out = []
    for i in range(records):
        length = rng.randint(1, 600)
        seq = "".join(rng.choice("ACDEFGHIKLMNPQRSTVWY") for _ in range(length))
        if i % 997 == 13:
            seq = seq[:3] + "1" + seq[3:]  # refused in either residue set
        out.append(f">p{i} protein {i}\n" + "\n".join(seq[j:j + 60] for j in range(0, len(seq), 60)) + "\n")
    return "".join(out).encode()


def bgzf(data):
    """BGZF as bgzip writes it: members of at most 64 KiB of input, each telling its size."""
    out = b""
    for start in range(0, len(data), 65280):
        block = data[start:start + 65280]
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        body = c.compress(block) + c.flush()
        header = b"\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00BC\x02\x00" + struct.pack("<H", len(body) + 25)
        out += header + body + struct.pack("<II", zlib.crc32(block), len(block))
    return out + b"\x1f\x8b\x08\x04\x00\x00\x00\x00\x00\xff\x06\x00BC\x02\x00\x1b\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00"


class Features(unittest.TestCase):
    def test_rows_warning_and_refused_records(self):
        fasta = b">one first\nACDEFGHIKLMNPQRSTVWYAAACCC\n>two\nMK\n>bad\nMK1\n"
        status, out, err = run(["-", "--set", "aac,dpc,paac"], fasta)
        self.assertEqual(status, 1, err)  # a refused record, as the rows say it
        rows = table(out)
        self.assertEqual(list(rows[0])[:3], ["id", "aac_A", "aac_C"])
        self.assertEqual(list(rows[0])[-1], "warning")
        self.assertEqual(len(rows[0]), 1 + 20 + 400 + 50 + 1)
        self.assertEqual([r["id"] for r in rows], ["one", "two", "bad"])
        # one: 26 residues, A 4 of them; AC twice (first, and in AAACCC) of 25 pairs.
        self.assertEqual(float(rows[0]["aac_A"]), 4 / 26)
        self.assertEqual(float(rows[0]["dpc_AC"]), 2 / 25)
        self.assertEqual(rows[0]["paac_A"], "")  # λ 30 needs more than 26 residues
        self.assertIn("paac: lambda 30 needs more than 30 residues, the protein has 26 residues", rows[0]["warning"])
        self.assertEqual(float(rows[1]["aac_K"]), 0.5)
        self.assertEqual(rows[2]["aac_A"], "")
        self.assertIn('Invalid IUP/IUPAC code "1"', rows[2]["warning"])
        self.assertIn("line 6", rows[2]["warning"])
        status, out, _ = run(["-", "--set", "aac", "--on-invalid", "skip"], fasta)
        self.assertEqual([r["id"] for r in table(out)], ["one", "two"])
        status, out, err = run(["-", "--set", "aac", "--on-invalid", "fail"], fasta)
        self.assertEqual((status, [r["id"] for r in table(out)]), (1, ["one", "two"]))
        self.assertIn(":6:3: bad:", err)

    def test_usage_errors(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        for args, message in (
                (["--set", "aac,nope"], 'unknown set "nope"'),
                (["--set", "moran", "--properties", "XXXX000000"], 'unknown AAindex accession "XXXX000000"'),
                (["--set", "moran", "--lag", "31"], "--lag"),
                (["--set", "aac", "--format", "npy"], "needs an output file"),
                (["--set", "tpc", "--sparse", "-o", "x.npy"], "give -o FILE.npz")):
            status, _, err = run(["-"] + args, b">a\nMK\n", cwd=work.name)
            self.assertEqual(status, 2, args)
            self.assertIn(message, err)
            self.assertEqual(os.listdir(work.name), [], args)  # nothing written
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "in.fa")
            open(path, "wb").write(b">a\nMK\n")
            status, _, err = run([path, "--set", "aac", "-o", path, "--format", "npy"])
            self.assertEqual(status, 2)
            self.assertIn("the output file is also an input", err)
            self.assertEqual(open(path, "rb").read(), b">a\nMK\n")  # untouched

    def test_same_rows_from_plain_gzip_bgzf_and_threads(self):
        data = big_fasta(12000)
        self.assertGreater(len(data), 2 << 20)  # parts of 1 MiB on several threads
        with tempfile.TemporaryDirectory() as d:
            paths = {"plain": os.path.join(d, "a.fa"), "gzip": os.path.join(d, "a.fa.gz"),
                     "bgzf": os.path.join(d, "a.fa.bgz")}
            open(paths["plain"], "wb").write(data)
            open(paths["gzip"], "wb").write(gzip.compress(data))
            open(paths["bgzf"], "wb").write(bgzf(data))
            outputs = {}
            for name, path in paths.items():
                for threads in ("1", "4"):
                    status, out, err = run([path, "--set", "aac,ctd,ctriad,paac", "-j", threads, "-q"])
                    self.assertEqual(status, 1, err)
                    outputs[name, threads] = out
            first = outputs["plain", "1"]
            for key, out in outputs.items():
                self.assertEqual(out, first, key)
            rows = table(first)
            self.assertEqual(len(rows), 12000)
            self.assertEqual(rows[5000]["id"], "p5000")
            self.assertEqual(sum(1 for r in rows if "Invalid" in r["warning"]), len(range(13, 12000, 997)))

    def test_extended_codes_long_records_and_three_letter_codes(self):
        # M K X U and a stop: X and U keep their places but are left out, the stop is no residue.
        status, out, _ = run(["-", "--set", "aac,dpc", "--residues", "extended"], b">a\nMKXU*\n")
        row = table(out)[0]
        self.assertEqual((status, float(row["aac_M"]), float(row["aac_K"])), (0, 0.5, 0.5))
        self.assertEqual(float(row["dpc_MK"]), 1.0)  # the one pair of standard neighbours
        # A body of 2.9 MB reaches the features in pieces; they see it whole.
        body = (b"ACDE" * 60 + b"\n") * 12000 + b"W\n"
        status, out, _ = run(["-", "--set", "aac,ctd"], b">long\n" + body)
        row = table(out)[0]
        n = 4 * 60 * 12000 + 1
        self.assertEqual(float(row["aac_W"]), 1 / n)
        self.assertEqual(float(row["aac_A"]), (n - 1) / 4 / n)
        self.assertEqual(float(row["ctd_d_hydrophobicity_3_100"]), 100.0)  # the W, group 3, is last
        status, out, _ = run(["-", "--set", "aac", "--three-letter"], b">t\nAlaGlyCysAla\n")
        self.assertEqual(float(table(out)[0]["aac_A"]), 0.5)
        status, out, _ = run(["-", "--set", "aac", "--three-letter", "--residues", "extended"], b">t\nAla Gly\nCys*\n")
        self.assertEqual(float(table(out)[0]["aac_A"]), 1 / 3)  # the stop is no residue
        # A stop after a body that came in pieces is dropped too.
        status, out, _ = run(["-", "--set", "aac", "--residues", "extended"], b">long\n" + body + b"*\n")
        self.assertEqual(float(table(out)[0]["aac_W"]), 1 / n)

    def test_csv(self):
        status, out, _ = run(["-", "--set", "aac", "--format", "csv"], b'>"q",1\nAC\n')
        self.assertEqual(status, 0)
        rows = table(out, ",")
        self.assertEqual(rows[0]["id"], '"q",1')
        self.assertEqual(float(rows[0]["aac_C"]), 0.5)
        self.assertTrue(out.endswith(b"\r\n"))

    def test_npy_and_sparse_npz(self):
        try:
            import numpy as np
        except ImportError:
            self.skipTest("numpy is not installed")
        fasta = b">a\nACDEFGHIKLMNPQRSTVWY\n>b\nMK\n>c\nMK1\n"
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "m.npy")
            status, _, err = run(["-", "--set", "aac,dpc", "-o", out], fasta)
            self.assertEqual(status, 1, err)
            matrix = np.load(out)
            self.assertEqual((matrix.shape, matrix.dtype), ((3, 420), np.float64))
            self.assertEqual(open(os.path.join(d, "m.ids.txt")).read().split(), ["a", "b", "c"])
            columns = open(os.path.join(d, "m.columns.txt")).read().split()
            self.assertEqual((columns[0], columns[-1], len(columns)), ("aac_A", "dpc_YY", 420))
            self.assertEqual(matrix[0, 0], 1 / 20)
            self.assertEqual(matrix[1, columns.index("dpc_MK")], 1.0)
            self.assertTrue(np.isnan(matrix[2]).all())  # refused: NaN
            tsv = table(run(["-", "--set", "aac,dpc"], fasta)[1])
            for i, row in enumerate(tsv[:2]):
                self.assertEqual([float(row[c]) for c in columns], list(matrix[i]))
            status, _, _ = run(["-", "--set", "aac", "-o", out, "--dtype", "float32"], fasta)
            self.assertEqual(np.load(out).dtype, np.float32)
            # No records: an empty matrix of the right width.
            status, _, _ = run(["-", "--set", "aac", "-o", out], b"")
            self.assertEqual(np.load(out).shape, (0, 20))
            try:
                import scipy.sparse
            except ImportError:
                return
            npz = os.path.join(d, "t.npz")
            status, _, err = run(["-", "--set", "tpc", "--sparse", "-o", npz], fasta)
            self.assertEqual(status, 1, err)
            sparse = scipy.sparse.load_npz(npz)
            self.assertEqual(sparse.shape, (3, 8000))
            dense = sparse.toarray()
            self.assertEqual(dense[0].sum(), 1.0)  # 18 tripeptides of 1/18
            self.assertEqual(sparse[0].nnz, 18)
            cols = open(os.path.join(d, "t.columns.txt")).read().split()
            self.assertEqual(dense[0, cols.index("tpc_ACD")], 1 / 18)
            self.assertTrue(np.isnan(dense[1]).all())  # MK: no tripeptide

    def test_several_inputs_get_a_file_column(self):
        # As the rows: with several inputs a first column names each row's input (standard input as
        # "standard input"), refused records included; a matrix gets NAME.files.txt beside it.
        with tempfile.TemporaryDirectory() as d:
            first, second = os.path.join(d, "a.fa"), os.path.join(d, "tab\tname.fa.gz")
            with open(first, "wb") as f:
                f.write(b">x\nMKV\n>bad\nMK1\n")
            with open(second, "wb") as f:
                f.write(gzip.compress(b">y\nAACD\n"))
            status, out, err = run([first, second, "-", "--set", "aac"], b">z\nKK\n")
            self.assertEqual(status, 1, err)
            rows = table(out)
            self.assertEqual(list(rows[0])[:3], ["file", "id", "aac_A"])
            self.assertEqual([(r["file"], r["id"]) for r in rows],
                             [(first, "x"), (first, "bad"), (second.replace("\t", "\\t"), "y"),
                              ("standard input", "z")])
            self.assertIn("Invalid", rows[1]["warning"])
            self.assertEqual(float(rows[2]["aac_A"]), 0.5)
            # One input: no file column, as before.
            self.assertEqual(list(table(run([first, "--set", "aac"])[1])[0])[0], "id")
            try:
                import numpy as np
            except ImportError:
                return
            out = os.path.join(d, "m.npy")
            status, _, err = run([first, second, "--set", "aac", "-o", out])
            self.assertEqual(status, 1, err)
            self.assertEqual(np.load(out).shape, (3, 20))
            with open(os.path.join(d, "m.files.txt"), "rb") as f:
                self.assertEqual(f.read().decode().splitlines(), [first, first, second.replace("\t", "\\t")])
            status, _, err = run([first, "--set", "aac", "-o", os.path.join(d, "one.npy")])
            self.assertFalse(os.path.exists(os.path.join(d, "one.files.txt")))


if __name__ == "__main__":
    unittest.main()
