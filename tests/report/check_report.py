#!/usr/bin/python3
"""ormidex-stats report end to end: the program's files, the HTML in headless Chromium (every
section, every chart an SVG with content, no console error, no request to any server), and the
MultiQC content in MultiQC. Skipped (exit 77) when chromium or multiqc is missing.

    check_report.py ORMIDEX_STATS AA_TXT DATA_DIR

With ORMIDEX_REPORT_SCREENSHOTS=DIR the screenshots are kept there.
"""
import gzip
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from html.parser import HTMLParser

STATS, TABLE, DATA = sys.argv[1:4]
SECTIONS = ["summary", "composition", "length", "distributions", "gel", "classes", "identical",
            "outliers", "refused", "method"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args, **kwargs):
    return subprocess.run([STATS, *args], capture_output=True, text=True, timeout=120, **kwargs)


def chromium(work, *args):
    profile = tempfile.mkdtemp(dir=work)
    command = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--enable-logging=stderr", "--v=0", f"--user-data-dir={profile}", *args]
    return subprocess.run(command, capture_output=True, text=True, timeout=180)


class Dom(HTMLParser):
    """Sections by id, and every SVG with the number of shapes and texts inside it."""

    def __init__(self):
        super().__init__()
        self.sections, self.svgs, self.depth = [], [], 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "section":
            self.sections.append(attrs.get("id"))
        if tag == "svg":
            self.svgs.append({"shapes": 0, "texts": 0, "label": attrs.get("aria-label", "")})
            self.depth += 1
        elif self.depth and tag in ("rect", "polyline", "line"):
            self.svgs[-1]["shapes"] += 1
        elif self.depth and tag == "text":
            self.svgs[-1]["texts"] += 1

    def handle_endtag(self, tag):
        if tag == "svg":
            self.depth -= 1


def console_errors(stderr):
    return [line for line in stderr.splitlines() if "CONSOLE" in line or "Content Security Policy" in line]


def main():
    work = tempfile.mkdtemp(prefix="ormidex-report-")
    try:
        fixture = os.path.join(DATA, "small_proteome.fa")
        second = os.path.join(work, "second.fa.gz")
        with gzip.open(second, "wt") as f:
            f.write(">a1 first\nMAKKLLVVAA\n>a2 second\nMDEEDDEEKR\n>a3 copy\nMAKKLLVVAA\n")
        html, js, mqc = (os.path.join(work, n) for n in ("report.html", "summary.json", "mqc"))

        result = run("report", fixture, second, "-o", html, "--json", js, "--multiqc", mqc, "--data", TABLE,
                     "--background", fixture, "--residues", "standard")
        check(result.returncode == 0, f"report exit status {result.returncode}: {result.stderr}")
        check("4 of 19 records have an invalid code" in result.stderr, f"refusals not told: {result.stderr!r}")
        summary = json.load(open(js))
        check(summary["format_version"] == 1, "format_version")
        check([i["name"] for i in summary["inputs"]] == [fixture, second], "one series per input")
        check(summary["all"]["records"]["counted"] == 15, "all inputs together")
        check(summary["inputs"][1]["summary"]["identical_sequences"]["groups"] == 1, "duplicates of the gzip input")
        check(summary["all"]["refused_records"][0]["line"] == 11, "refused record's line")
        check(abs(summary["background"]["log2_ratio"]["W"]) < 1.0, "background ratio")

        # Usage and file errors: status 2 and a message, no report.
        for args, expect in [
            (["report", fixture], "--output is required"),
            (["report", "-o", os.path.join(work, "x.html")], "files is required"),
            (["report", os.path.join(work, "missing.fa"), "-o", os.path.join(work, "y.html"), "--data", TABLE],
             "missing.fa: No such file"),
            (["report", fixture, "-o", fixture, "--data", TABLE], "the output file is also an input"),
            (["report", fixture, "-o", os.path.join(work, "no", "such", "dir.html"), "--data", TABLE],
             "No such file or directory"),
        ]:
            r = run(*args)
            check(r.returncode == 2 and expect in r.stderr, f"{args[1:]}: {r.returncode} {r.stderr!r}")
        check(not os.path.exists(os.path.join(work, "y.html")), "no report after a failed input")
        check(open(fixture).read().startswith(">sp|P0CG48"), "the input is untouched")

        # Standard input, and the three-letter rules.
        r = subprocess.run([STATS, "report", "-", "-o", os.path.join(work, "stdin.html"), "--data", TABLE,
                            "--three-letter", "--json", os.path.join(work, "stdin.json")],
                           input=">p\nMetAlaLys\n", capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, f"stdin: {r.stderr}")
        check(json.load(open(os.path.join(work, "stdin.json")))["all"]["residues"] == 3, "three-letter residues")

        input_options(work)
        browser(work, html)
        multiqc(work, mqc)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    return 0


def input_options(work):
    """The rows' input options reach the report: residue set, pK set, lowercase, gzip, threads."""
    fasta = os.path.join(work, "translated.fa")
    # Prodigal-like translations: a trailing stop, a selenocysteine, one record in lower case.
    with open(fasta, "w") as f:
        f.write(">g1 one\nMKDEUAKR*\n>g2 two\nMSTTKHHE\nDDK*\n>g3 three\nmaklvv\n")
    out = os.path.join(work, "opts.json")

    def report(*args, source=fasta):
        r = run("report", source, "-o", os.path.join(work, "opts.html"), "--json", out, "--data", TABLE, *args)
        check(r.returncode == 0, f"report {args}: {r.stderr}")
        return json.load(open(out))

    standard = report("--residues", "standard")
    check(standard["all"]["records"]["refused"] == 3, "standard set: the stops, U and lowercase refused")
    hint = "the extended residue set (--residues extended, the default) accepts U, O, B, Z, J, X and a final *"
    digit = os.path.join(work, "digit.fa")
    with open(digit, "w") as f:
        f.write(">d\nMK1\n")
    for args, source, named in ((["--residues", "standard"], fasta, True), ([], fasta, False),
                                (["--residues", "standard"], digit, False)):
        r = run("report", source, "-o", os.path.join(work, "opts.html"), "--data", TABLE, *args)
        check((hint in r.stderr) == named, f"the extended set named {named} for {args} {source}: {r.stderr!r}")
    default = report()
    check(default["all"]["records"]["refused"] == 1 and default["options"]["residues"] == "extended",
          f"by default the extended set: only the lowercase record refused {default['all']['records']}")
    extended = report("--residues", "extended", "--lowercase", "-j", "2")
    a = extended["all"]
    check(a["records"]["counted"] == 3 and a["records"]["refused"] == 0, f"extended, lowercase: {a['records']}")
    check(a["residues"] == 8 + 11 + 6, f"stops are no residues: {a['residues']}")
    check(a["composition"]["U"] == 1 and a["composition"]["*"] == 2, f"composition {a['composition']}")
    check(a["flags"]["with_stop"] == 2 and a["flags"]["lowercase"] == 1, f"flags {a['flags']}")
    check(extended["options"]["residues"] == "extended", "residue set in the options")

    # The pK set changes pI and charge as in the rows with the same options.
    emboss = report("--residues", "extended", "--lowercase", "--pk-set", "emboss")
    check(emboss["options"]["pk_set"] == "EMBOSS", "pK set named as the program knows it")
    rows = run("-s", "properties", "--residues", "extended", "--lowercase", "--pk-set", "EMBOSS", "-c", "id,pi",
               "--data", TABLE, fasta)
    pis = {line.split("\t")[0]: float(line.split("\t")[1]) for line in rows.stdout.splitlines()[1:]}
    lowest = emboss["all"]["outliers"]["lowest_pi"][0]
    check(abs(lowest["value"] - pis[lowest["id"]]) < 0.005, f"report pI {lowest} against the rows {pis}")
    check(emboss["all"]["distributions"]["isoelectric_point"]["mean"] !=
          extended["all"]["distributions"]["isoelectric_point"]["mean"], "the pK set changes the pIs")

    # gzip and standard input give the same summary.
    packed = os.path.join(work, "translated.fa.gz")
    with open(fasta, "rb") as f, gzip.open(packed, "wb") as g:
        g.write(f.read())
    unpacked = report("--residues", "extended", "--lowercase", source=packed)["all"]
    check(all(unpacked[k] == a[k] for k in ("composition", "distributions", "length")), "gzip input")
    r = subprocess.run([STATS, "report", "-", "-o", os.path.join(work, "opts.html"), "--json", out, "--data", TABLE,
                        "--residues", "extended", "--lowercase"], input=open(fasta).read(), capture_output=True,
                       text=True, timeout=60)
    check(r.returncode == 0 and json.load(open(out))["all"]["residues"] == a["residues"], "standard input")

    r = run("report", fasta, "-o", os.path.join(work, "bad.html"), "--pk-set", "nosuch", "--data", TABLE)
    check(r.returncode == 2 and "unknown pK set" in r.stderr, f"bad pK set: {r.stderr!r}")
    r = run("report", fasta, "-o", os.path.join(work, "bad.html"), "--residues", "all", "--data", TABLE)
    check(r.returncode == 2 and "--residues" in r.stderr, f"bad residue set: {r.stderr!r}")


def browser(work, html):
    if not shutil.which("chromium"):
        print("SKIP: chromium is not installed (Debian package chromium); the HTML was not checked in a browser")
        global skipped
        skipped = True
        return
    dom = chromium(work, "--dump-dom", html)
    check(dom.returncode == 0, f"chromium --dump-dom: {dom.stderr[-500:]}")
    parser = Dom()
    parser.feed(dom.stdout)
    check(parser.sections == SECTIONS, f"sections {parser.sections}")
    check(len(parser.svgs) >= 18, f"only {len(parser.svgs)} charts")
    for svg in parser.svgs:
        check(svg["shapes"] >= 5 and svg["texts"] >= 3, f"empty chart {svg}")
    check(console_errors(dom.stderr) == [], f"console errors: {console_errors(dom.stderr)}")
    check("Virtual 2-D gel" in dom.stdout and "Refused records" in dom.stdout, "section titles rendered")
    print(f"chromium: {len(parser.sections)} sections, {len(parser.svgs)} charts")

    keep = os.environ.get("ORMIDEX_REPORT_SCREENSHOTS")
    shot = os.path.join(keep or work, "report-full.png")
    s = chromium(work, f"--screenshot={shot}", "--window-size=1280,4000", "--hide-scrollbars", html)
    check(s.returncode == 0 and os.path.getsize(shot) > 50_000, f"screenshot: {s.stderr[-300:]}")

    # A request the page might make is refused by its policy: a copy with a remote image and
    # style sheet reaches no server, and the browser says why.
    requests = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            requests.append(self.path)
            self.send_response(404)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    probe = os.path.join(work, "probe.html")
    page = open(html).read()
    inject = (f'<link rel="stylesheet" href="http://127.0.0.1:{port}/style.css">'
              f'<img src="http://127.0.0.1:{port}/image.png" alt="">')
    open(probe, "w").write(page.replace("<main>", "<main>" + inject, 1))
    p = chromium(work, "--dump-dom", probe)
    server.shutdown()
    check(requests == [], f"the page made requests: {requests}")
    check("Content Security Policy" in p.stderr, "the blocked request is not reported by the browser")


def multiqc(work, mqc):
    if not shutil.which("multiqc"):
        print("SKIP: multiqc is not installed (Debian package multiqc); the MultiQC content was not checked")
        global skipped
        skipped = True
        return
    out = os.path.join(work, "multiqc")
    r = subprocess.run(["multiqc", "--no-ansi", "-f", "-o", out, mqc], capture_output=True, text=True, timeout=240)
    check(r.returncode == 0, f"multiqc: {r.stderr[-800:]}")
    report = open(os.path.join(out, "multiqc_report.html"), encoding="utf-8").read()
    check('id="mqc-module-section-ormidex"' in report or "Ormidex" in report, "no Ormidex section in MultiQC")
    for plot in ("ormidex_length_plot", "ormidex_pi_plot"):
        check(plot in report, f"MultiQC lacks {plot}")
    general = open(os.path.join(out, "multiqc_data", "multiqc_general_stats.txt")).read()
    print("multiqc: the Ormidex section and its general statistics found")
    check(re.search(r"small_proteome\s", general) and "ormidex_proteins" in general,
          f"general statistics row: {general[:300]!r}")
    multiqc_sample_names(work)


def multiqc_sample_names(work):
    """Inputs of one base name stay apart; --sample-name names them, cleaned of markup."""
    for folder in ("a", "b"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    a = os.path.join(work, "a", "s1.fa.gz")
    with gzip.open(a, "wt") as f:
        f.write(">x\nMKV\n")
    b = os.path.join(work, "b", "s1.fasta")
    with open(b, "w") as f:
        f.write(">y\nMKVLA\n>z\nMK\n")
    cases = [
        ([], ["a | s1", "b | s1", "stdin"]),
        (["--sample-name", "one", "--sample-name", "<b>two</b>", "--sample-name", "three"],
         ["one", "b_two__b", "three"]),  # MultiQC trims the leading '_' of "_b_two__b"
    ]
    for k, (names, want) in enumerate(cases):
        mqc, out = os.path.join(work, f"names{k}"), os.path.join(work, f"names{k}-multiqc")
        r = subprocess.run([STATS, "report", os.path.relpath(a, work), os.path.relpath(b, work), "-", "-o",
                            "names.html", "--multiqc", mqc, "--data", TABLE, *names], input=">w\nMKVLAV\n",
                           capture_output=True, text=True, timeout=60, cwd=work)
        check(r.returncode == 0, f"sample names {names}: {r.stderr}")
        length = json.load(open(os.path.join(mqc, "ormidex_length_mqc.json")))
        check(not any(c in name for name in length["data"] for c in "<>&\"'/"), f"markup in {list(length['data'])}")
        description = length["parent_description"]
        check("ormidex-stats " in description and "cite" in description, f"version and citation: {description!r}")
        r = subprocess.run(["multiqc", "--no-ansi", "-f", "-o", out, mqc], capture_output=True, text=True,
                           timeout=240)
        check(r.returncode == 0, f"multiqc: {r.stderr[-800:]}")
        with open(os.path.join(out, "multiqc_data", "multiqc_general_stats.txt")) as f:
            rows = [line.split("\t") for line in f.read().splitlines()]
        proteins = rows[0].index(next(c for c in rows[0] if "ormidex_proteins" in c))
        # One sample per input, each with its own count: 1, 2 and 1 proteins.
        got = {row[0]: float(row[proteins]) for row in rows[1:]}
        check(got == dict(zip(want, [1, 2, 1])), f"MultiQC samples {got}, want {want}")
    r = run("report", a, b, "-o", os.path.join(work, "x.html"), "--data", TABLE, "--sample-name", "only")
    check(r.returncode == 2 and "--sample-name" in r.stderr, f"one name for two inputs: {r.stderr!r}")


skipped = False
if __name__ == "__main__":
    status = main()
    sys.exit(status if status else (77 if skipped else 0))
