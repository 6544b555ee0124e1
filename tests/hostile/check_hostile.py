"""Every subcommand of ormidex-stats on the hostile inputs of hostile_inputs.py, each with its
exit status, message, records and peak memory (getrusage of the child); then the outputs that
must never be lost or removed: a device node and a link to one, a closed standard output, and
SIGINT or SIGTERM in the middle of a write.

    check_hostile.py ORMIDEX_STATS AA_TXT [--sanitized]"""
import itertools
import json
import multiprocessing
import os
import pty
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_inputs  # noqa: E402

PROGRAM, TABLE = sys.argv[1], sys.argv[2]
SANITIZED = "--sanitized" in sys.argv
IS_ROOT = os.geteuid() == 0


def _close_stdout():
    os.close(1)


def _limit_memory(mb):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mb << 20, mb << 20))
    return limit


def _limit_file_size(size):
    def limit():
        # Writes past the limit fail (EFBIG) instead of ending the process.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def _run(args, close_stdout, timeout, user=None, memory_limit=None, file_limit=None):
    preexec = (_close_stdout if close_stdout else _limit_memory(memory_limit) if memory_limit
               else _limit_file_size(file_limit) if file_limit else None)
    with tempfile.TemporaryFile() as err:
        child = subprocess.Popen([PROGRAM] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=err, preexec_fn=preexec, user=user)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                raise AssertionError("%s: no end after %d s" % (args, timeout))
            time.sleep(0.005)
        child.returncode = 0  # reaped here
        err.seek(0)
        code = os.waitstatus_to_exitcode(status)
        return (128 - code if code < 0 else code), err.read().decode("utf-8", "replace"), usage.ru_maxrss / 1024


# Linux hands a child the peak resident memory of the process it was forked from, across exec:
# the runs are started from a process forked now, while this one is still small.
SPAWNER = multiprocessing.get_context("fork").Pool(1)


def run(args, *, close_stdout=False, timeout=60, user=None, memory_limit=None, file_limit=None):
    """(status, stderr, peak resident MB) of one run; a signal's death is 128 + the signal.
    `memory_limit`: the address space in MB (RLIMIT_AS); `file_limit`: the bytes a file may hold
    (RLIMIT_FSIZE), past which writes fail as on a full disk."""
    return SPAWNER.apply(_run, (args, close_stdout, timeout, user, memory_limit, file_limit))


def memory_bound(mb):
    # AddressSanitizer's shadow memory and quarantine: about three times as much, and a base.
    return 3 * mb + 150 if SANITIZED else mb


class HostileInputs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        for root, dirs, files in os.walk(self.dir):
            for name in files:
                os.chmod(os.path.join(root, name), 0o600)
        self.folder.cleanup()

    def check(self, case, what, args, expected, records, memory=None):
        status, err, peak = run(args)
        want_status, want_records, want_message = expected
        label = "%s, %s: %s" % (case.name, what, err.strip()[:300])
        self.assertEqual(status, want_status, label)
        self.assertIn(want_message, err, label)
        for line in err.splitlines():  # one line each, nothing from a sanitizer or a terminate
            self.assertTrue(line.startswith("ormidex-stats"), label)
        if want_records is not None and records is not None:
            self.assertEqual(records(), want_records, label)
        self.assertLessEqual(peak, memory_bound(memory or case.memory), label)
        return peak

    def test_every_subcommand_on_every_input(self):
        peaks = []
        for case in hostile_inputs.INPUTS:
            if case.name == "unreadable" and IS_ROOT:
                continue  # root reads any file
            with self.subTest(case.name):
                path = case.make(self.dir)
                rows = os.path.join(self.dir, "rows.tsv")
                if os.path.exists(rows):
                    os.unlink(rows)

                def row_count():
                    with open(rows, "rb") as f:
                        return sum(piece.count(b"\n") for piece in iter(lambda: f.read(1 << 20), b""))

                peak = self.check(case, "rows", ["--data", TABLE, "-c", "id", "--no-header", "-o", rows, path],
                                  case.rows, row_count)
                if case.name == "a FIFO":
                    path = case.make(self.dir)
                summary = os.path.join(self.dir, "summary.json")
                if os.path.exists(summary):
                    os.unlink(summary)

                def report_records():
                    with open(summary) as f:
                        return json.load(f)["all"]["records"]["read"]

                report_peak = self.check(case, "report", ["report", "--data", TABLE, path, "-o",
                                                          os.path.join(self.dir, "r.html"), "--json", summary]
                                         + case.report_args, case.report,
                                         report_records if case.report[0] == 0 else None, case.report_memory)
                if case.name == "a FIFO":
                    path = case.make(self.dir)
                profile_peak = self.check(case, "profile", ["profile", "--data", TABLE, "-o",
                                                            os.path.join(self.dir, "p.tsv"), path],
                                          case.profile, None)
                peaks.append((case.name, peak, report_peak, profile_peak))
        # The table of peaks, for the note (in MB, rows / report / profile).
        for name, *mb in peaks:
            print("%-26s %8.0f %8.0f %8.0f" % (name, *mb), file=sys.stderr)


class LongHeader(unittest.TestCase):
    def test_the_rows_of_a_long_header_hold_it_twice_at_most(self):
        with tempfile.TemporaryDirectory() as folder:
            for path, form in itertools.product(
                    # A short body, and one of 3 MB that comes in pieces after the header.
                    (hostile_inputs.long_header(folder), hostile_inputs.long_header(folder, 50_000)),
                    ("tsv", "csv", "jsonl")):
                with self.subTest(form, path=os.path.basename(path)):
                    rows = os.path.join(folder, "rows." + form)
                    status, err, peak = run(["--data", TABLE, "--format", form, "-o", rows, path])
                    self.assertEqual(status, 0, err)
                    self.assertLessEqual(peak, memory_bound(hostile_inputs.LONG_HEADER_MEMORY), form)
                    with open(rows, "rb") as f:
                        head = f.read(4096)
                        f.seek(100 << 20)
                        tail = f.read()
                    self.assertIn(b"h" * 32, head)
                    self.assertIn(b"h", tail)  # the id whole, not cut
                    os.unlink(rows)
                    if form == "tsv":  # the report names the record too
                        status, err, peak = run(["report", "--data", TABLE, "-o", os.devnull, path])
                        self.assertEqual(status, 0, err)
                        self.assertLessEqual(peak, memory_bound(hostile_inputs.LONG_HEADER_MEMORY), "report")


class TerminalProgress(unittest.TestCase):
    def test_every_subcommand_shows_its_progress_on_a_terminal(self):
        with tempfile.TemporaryDirectory() as folder:
            # Over the 64 MB from which progress is shown, and slow enough to count (tiny records
            # on one thread) for the line's first showing, 200 ms in.
            path = os.path.join(folder, "many.fa")
            records = b"".join(b">%d\nMKVLAGHWY\n" % i for i in range(100_000))
            with open(path, "wb") as f:
                for _ in range((66 << 20) // len(records) + 1):
                    f.write(records)
            for what, args in (("rows", []), ("profile", ["profile"]),
                               ("report", ["report", "--max-identical", "1000"]),
                               ("features", ["features", "--set", "aac"])):
                with self.subTest(what):
                    master, terminal = pty.openpty()
                    child = subprocess.Popen([PROGRAM] + args + ["--data", TABLE, "-j", "1", "-o", os.devnull, path],
                                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=terminal)
                    os.close(terminal)
                    shown = b""
                    while True:
                        try:
                            piece = os.read(master, 1 << 16)
                        except OSError:  # EIO: the child has closed the terminal
                            break
                        if not piece:
                            break
                        shown += piece
                    os.close(master)
                    self.assertEqual(child.wait(timeout=300), 0, shown[-300:])
                    self.assertRegex(shown, rb"\r\S+many\.fa \[[#.]{24}\] +\d+%  [\d.]+ of 69\.\d MB", what)
                    self.assertIn(b"\r\x1b[K", shown, what)  # erased when done


class OutOfMemory(unittest.TestCase):
    def test_memory_that_runs_out_is_one_line_and_status_2(self):
        if SANITIZED:
            self.skipTest("AddressSanitizer needs more address space than the limit gives")
        with tempfile.TemporaryDirectory() as folder:
            path = hostile_inputs.bomb_one_record(folder)
            status, err, _ = run(["profile", "--data", TABLE, "-o", os.path.join(folder, "p.tsv"), path],
                                 memory_limit=40)
            self.assertEqual(status, 2, err)
            self.assertEqual(err.strip().splitlines(), ["ormidex-stats: %s: record 1: out of memory" % path])
            # The profile streams the record's windows: 250 MB of address space is plenty.
            status, err, _ = run(["profile", "--data", TABLE, "-o", "/dev/null", path], memory_limit=250)
            self.assertEqual(status, 0, err)
            # The report's summary keeps nothing of it: the same limit is enough.
            status, err, _ = run(["report", "--data", TABLE, path, "-o", os.path.join(folder, "r.html")],
                                 memory_limit=250)
            self.assertEqual(status, 0, err)


class LongRecordProfile(unittest.TestCase):
    def test_the_profile_of_one_long_record_holds_neither_residues_nor_points(self):
        # 300 M residues at 2 bytes each would be 600 MB; the windows go by with a bounded memory.
        # Stretches of 1000 valued residues in a sea of X: each gives the 1008 windows that
        # touch it (the last one 1000, at the record's end), and the output stays small.
        blocks = 30 if SANITIZED else 300
        with tempfile.TemporaryDirectory() as folder:
            path = hostile_inputs.long_record(folder, blocks)
            output = os.path.join(folder, "p.tsv")
            status, err, peak = run(["profile", "--data", TABLE, "--no-header", "-o", output, path], timeout=120)
            self.assertEqual(status, 0, err)
            with open(output, "rb") as f:
                rows = f.read().splitlines()
            self.assertEqual(len(rows), (blocks - 1) * 1008 + 1000)
            # The first windows that reach the first stretch, valued residues alone in the mean (Kyte &
            # Doolittle 1982): A 1.8; A, C (1.8 + 2.5) / 2; A, C, D (1.8 + 2.5 - 3.5) / 3.
            self.assertEqual(rows[:3], [b"long\t998997\t1.800", b"long\t998998\t2.150", b"long\t998999\t0.267"])
            self.assertLessEqual(peak, memory_bound(60))
            print("profile of %d M residues: %.0f MB" % (blocks, peak), file=sys.stderr)


class RecordLimit(unittest.TestCase):
    def test_an_endless_input_ends_at_the_record_limit(self):
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "endless")
            for what, args in (("rows", ["-c", "id"]), ("profile", ["profile"]),
                               ("report", ["report", "-o", os.path.join(folder, "r.html")]),
                               ("features", ["features", "--set", "aac"]),
                               ("features npy", ["features", "--set", "aac", "-o", os.path.join(folder, "f.npy")])):
                with self.subTest(what):
                    os.mkfifo(fifo)

                    def feed():
                        try:
                            with open(fifo, "wb") as f:
                                while True:
                                    f.write(b">p\nMKVLA\n" * 10_000)
                        except BrokenPipeError:
                            pass  # the reader stopped, as it was told to

                    feeder = threading.Thread(target=feed)
                    feeder.start()
                    status, err, peak = run(args + ["--data", TABLE, "--max-records", "25000", fifo])
                    feeder.join()
                    os.unlink(fifo)
                    self.assertEqual(status, 0, err)
                    self.assertIn("stopped after 25000 records (--max-records)", err)
                    self.assertLessEqual(peak, memory_bound(60))


class SafeOutputs(unittest.TestCase):
    """Nothing the program did not create is removed; a regular file is replaced only whole."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        self.input = os.path.join(self.dir, "in.fa")
        with open(self.input, "wb") as f:
            f.write(hostile_inputs.RECORD)

    def tearDown(self):
        self.folder.cleanup()

    def commands(self, output):
        return {
            "rows": ["--data", TABLE, "-o", output, self.input],
            "profile": ["profile", "--data", TABLE, "-o", output, self.input],
            "report -o": ["report", "--data", TABLE, self.input, "-o", output],
            "report --json": ["report", "--data", TABLE, self.input, "-o", os.devnull, "--json", output],
        }

    def full_device(self):
        if not IS_ROOT:
            return "/dev/full"
        # A node of the test's own, as the one the old report removed (/dev/full).
        device = os.path.join(self.dir, "full")
        os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
        return device

    def test_a_full_device_and_a_link_to_it_stay(self):
        device = self.full_device()
        link = os.path.join(self.dir, "link")
        os.symlink(device, link)
        for output in (device, link):
            for what, args in self.commands(output).items():
                with self.subTest(what, output=output):
                    status, err, _ = run(args)
                    self.assertEqual(status, 2, err)
                    self.assertIn("No space left on device", err)
                    self.assertTrue(stat.S_ISCHR(os.stat(device).st_mode), "the device node was removed")
                    self.assertTrue(os.path.islink(link))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(["in.fa", "link"] + (["full"] if IS_ROOT else [])))

    def test_a_write_that_fails_midway_leaves_no_file(self):
        # Large enough for parts on threads, whose rows are written at their offsets at once.
        big = os.path.join(self.dir, "big.fa")
        with open(big, "wb") as f:
            for i in range(30_000):
                f.write(b">p%d protein\n%s\n" % (i, b"ACDEFGHIKLMNPQRSTVWY" * 20))
        old = os.path.join(self.dir, "old.tsv")
        for threads, output in itertools.product(("1", "4"), ("new.tsv", "old.tsv")):
            with open(old, "w") as f:
                f.write("old\n")
            path = os.path.join(self.dir, output)
            with self.subTest(threads=threads, output=output):
                status, err, _ = run(["--data", TABLE, "-j", threads, "-o", path, big], file_limit=1 << 20)
                self.assertEqual(status, 2, err)
                self.assertEqual(err.splitlines(), ["ormidex-stats: %s: File too large" % path])
                self.assertEqual(sorted(os.listdir(self.dir)), ["big.fa", "in.fa", "old.tsv"])
                with open(old) as f:
                    self.assertEqual(f.read(), "old\n")

    def test_a_null_device_is_written_where_it_is(self):
        if not IS_ROOT:
            self.skipTest("mknod needs root")
        device = os.path.join(self.dir, "null")
        os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        for what, args in self.commands(device).items():
            with self.subTest(what):
                status, err, _ = run(args)
                self.assertEqual(status, 0, err)
                self.assertTrue(stat.S_ISCHR(os.stat(device).st_mode))

    def test_a_link_to_a_file_stays_a_link_and_the_file_keeps_its_mode(self):
        target = os.path.join(self.dir, "target.tsv")
        with open(target, "w") as f:
            f.write("old\n")
        os.chmod(target, 0o640)
        link = os.path.join(self.dir, "link.tsv")
        os.symlink("target.tsv", link)
        status, err, _ = run(self.commands(link)["rows"])
        self.assertEqual(status, 0, err)
        self.assertTrue(os.path.islink(link))
        with open(target) as f:
            self.assertTrue(f.read().startswith("id\tdescription"))
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.fa", "link.tsv", "target.tsv"])

    def test_no_output_overwrites_an_input_or_another_output(self):
        background = os.path.join(self.dir, "bg.fa")
        with open(background, "wb") as f:
            f.write(hostile_inputs.RECORD)
        multiqc = os.path.join(self.dir, "mqc")
        os.mkdir(multiqc)
        in_multiqc = os.path.join(multiqc, "ormidex_pi_mqc.json")
        with open(in_multiqc, "wb") as f:
            f.write(hostile_inputs.RECORD)
        html = os.path.join(self.dir, "r.html")
        report = ["report", "--data", TABLE]
        for args, message in (
                (report + [self.input, "-o", background, "--background", background], "also an input"),
                (report + [self.input, "-o", html, "--json", html], "the same file is given for two outputs"),
                (report + [in_multiqc, "-o", html, "--multiqc", multiqc], "also an input"),
                (report + [self.input, "-o", self.input], "also an input"),
                (["--data", TABLE, self.input, "-o", self.input], "also an input")):
            with self.subTest(args[3:]):
                status, err, _ = run(args)
                self.assertEqual(status, 2, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(html), "an output was written before the check")
        for path in (background, in_multiqc, self.input):
            with open(path, "rb") as f:
                self.assertEqual(f.read(), hostile_inputs.RECORD)
        # Devices are outputs as often as one likes.
        status, err, _ = run(report + [self.input, "-o", os.devnull, "--json", os.devnull])
        self.assertEqual(status, 0, err)

    def test_a_file_in_a_folder_closed_to_new_files_is_written_in_place(self):
        if not IS_ROOT:
            self.skipTest("needs another user")
        folder = os.path.join(self.dir, "closed")
        os.mkdir(folder, 0o755)
        target = os.path.join(folder, "rows.tsv")
        with open(target, "w") as f:
            f.write("old\n")
        os.chmod(target, 0o666)
        os.chmod(self.dir, 0o755)
        os.chmod(self.input, 0o644)
        status, err, _ = run(["--data", TABLE, self.input, "-o", target], user=65534)
        self.assertEqual(status, 0, err)
        with open(target) as f:
            self.assertTrue(f.read().startswith("id\t"))
        status, err, _ = run(["--data", TABLE, self.input, "-o", os.path.join(folder, "new.tsv")], user=65534)
        self.assertEqual(status, 2, err)
        self.assertIn("Permission denied", err)
        self.assertEqual(os.listdir(folder), ["rows.tsv"])

    def test_a_closed_standard_output(self):
        for what, args in (("rows", ["--data", TABLE, self.input]),
                           ("profile", ["profile", "--data", TABLE, self.input])):
            with self.subTest(what):
                status, err, _ = run(args, close_stdout=True)
                self.assertEqual(status, 2, err)
                self.assertIn("standard output: Bad file descriptor", err)

    def signal_mid_write(self, args, fifo, signo, temporaries):
        """(status, stderr) of a run reading `fifo`, given `signo` once its `temporaries` files
        are open beside their targets."""
        # A FIFO that gives some records and then stays open: the run is mid-write for as long
        # as the test likes.
        os.mkfifo(fifo)
        release = threading.Event()

        def feed():
            try:
                with open(fifo, "wb") as f:
                    f.write(hostile_inputs.RECORD * 50_000)
                    f.flush()
                    release.wait(30)
            except BrokenPipeError:
                pass  # the run ended, as it was told to

        feeder = threading.Thread(target=feed)
        feeder.start()
        before = len(os.listdir(self.dir))
        child = subprocess.Popen([PROGRAM] + args, stderr=subprocess.PIPE)
        for _ in range(2000):  # the temporary files beside the targets
            if len(os.listdir(self.dir)) >= before + temporaries:
                break
            time.sleep(0.005)
        partial = [n for n in os.listdir(self.dir) if n.endswith(".part")]
        self.assertEqual(len(partial), temporaries, os.listdir(self.dir))
        time.sleep(0.1)
        child.send_signal(signo)
        _, err = child.communicate(timeout=30)
        release.set()
        feeder.join()
        return child.returncode, err.decode("utf-8", "replace")

    def test_a_features_matrix_is_replaced_whole_or_not_at_all(self):
        # The matrix and its side files, as a failed or interrupted run must leave them.
        old = {name: ("old " + name + "\n").encode() for name in ("m.ids.txt", "m.columns.txt", "m.files.txt")}
        bad = os.path.join(self.dir, "bad.fa")
        with open(bad, "wb") as f:
            f.write(b">ok\nMKV\n>bad\nMK1V\n>late\nACD\n")
        binary = os.path.join(self.dir, "binary.fa")
        with open(binary, "wb") as f:
            f.write(b">x\nMKV\0\0\n")
        fifo = os.path.join(self.dir, "slow")
        cases = [  # (what, inputs, status, message)
            ("a binary second input", [self.input, binary], 2, hostile_inputs.BINARY),
            ("--on-invalid fail", ["--on-invalid", "fail", bad], 1, 'Invalid IUP/IUPAC code "1"'),
            ("SIGINT mid-write", [fifo], 130, signal.SIGINT),
            ("SIGTERM mid-write", [fifo], 143, signal.SIGTERM),
        ]
        for matrix, sparse in (("m.npy", []), ("m.npz", ["--sparse"])):
            for what, inputs, want, message in cases:
                with self.subTest(what, matrix=matrix):
                    files = dict(old, **{matrix: b"old matrix"})
                    for name, data in files.items():
                        with open(os.path.join(self.dir, name), "wb") as f:
                            f.write(data)
                    before = sorted(os.listdir(self.dir))
                    args = ["features", "--data", TABLE, "--set", "aac,dpc", *sparse,
                            "-o", os.path.join(self.dir, matrix), *inputs]
                    if isinstance(message, signal.Signals):
                        # The matrix, its ids and its columns.
                        status, err = self.signal_mid_write(args, fifo, message, 3)
                        os.unlink(fifo)
                    else:
                        status, err, _ = run(args)
                    self.assertEqual(status, want, err)
                    for name, data in files.items():
                        with open(os.path.join(self.dir, name), "rb") as f:
                            self.assertEqual(f.read(), data, name)
                    self.assertEqual(sorted(os.listdir(self.dir)), before)
                    if not isinstance(message, signal.Signals):
                        self.assertIn(message, err)
                        self.assertIn(matrix + ": not written, as the run stopped before its end", err)
                    os.unlink(os.path.join(self.dir, matrix))

    def test_a_features_matrix_on_a_full_device(self):
        device = self.full_device()
        for matrix, sparse in (("m.npy", []), ("m.npz", ["--sparse"])):
            with self.subTest(matrix):
                link = os.path.join(self.dir, matrix)
                os.symlink(device, link)
                before = sorted(os.listdir(self.dir))
                status, err, _ = run(["features", "--data", TABLE, "--set", "aac", *sparse, "-o", link, self.input])
                self.assertEqual(status, 2, err)
                self.assertEqual(err.splitlines(), ["ormidex-stats: %s: No space left on device" % link])
                self.assertTrue(stat.S_ISCHR(os.stat(device).st_mode), "the device node was removed")
                self.assertTrue(os.path.islink(link))
                # The side files of a failed matrix are not left behind.
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_a_signal_mid_write_leaves_the_old_file_and_no_other(self):
        for signo, want in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            for what in ("rows", "profile"):
                with self.subTest(what, signal=signo):
                    output = os.path.join(self.dir, "out.tsv")
                    with open(output, "w") as f:
                        f.write("the old rows\n")
                    fifo = os.path.join(self.dir, "slow")
                    args = self.commands(output)[what][:-1] + [fifo]
                    status, err = self.signal_mid_write(args, fifo, signo, 1)
                    self.assertEqual(status, want, err)
                    with open(output) as f:
                        self.assertEqual(f.read(), "the old rows\n")
                    self.assertEqual(sorted(os.listdir(self.dir)), ["in.fa", "out.tsv", "slow"])
                    os.unlink(fifo)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] if "-v" in sys.argv else [sys.argv[0]])
