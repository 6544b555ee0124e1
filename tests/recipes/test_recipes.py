#!/usr/bin/python3
"""The recipes of recipes/ run as the places pipelines get their tools would run them, against the
program of this build:

- bioconda: its build.sh into an empty prefix with the recipe's own variables, then its test
  commands against that prefix;
- Snakemake: a Snakefile that uses both wrappers, run by Debian's snakemake;
- CWL: both tool descriptions run by Debian's cwltool --no-container;
- Nextflow (not in Debian): each module's script block, with its declared inputs, run in bash,
  its outputs checked against its declared output patterns;
- Galaxy (planemo is not in Debian): each <test> of the tool XML, its command rendered and run,
  its outputs compared with test-data/.

    test_recipes.py ORMIDEX_STATS_DIR SOURCE_DIR
"""
import fnmatch
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
import xml.etree.ElementTree as ElementTree

import yaml

BIN, ROOT = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]
RECIPES = os.path.join(ROOT, "recipes")
STATS = os.path.join(BIN, "ormidex-stats")
# A proteome as gene callers write it (a final *), with selenocysteine and an X, and real proteins.
PROTEOME = os.path.join(ROOT, "tests", "cli", "data", "extended_proteome.fa")
VERSION = re.search(r"project\(Ormidex VERSION ([0-9.]+)", open(os.path.join(ROOT, "CMakeLists.txt")).read())[1]


def environment():
    return dict(os.environ, PATH=BIN + os.pathsep + os.environ["PATH"])


def run(command, cwd, env=None, shell=False):
    done = subprocess.run(command, cwd=cwd, env=env or environment(), shell=shell, capture_output=True,
                          executable="/bin/bash" if shell else None, timeout=600)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def direct(args, cwd):
    status, out, err = run([STATS] + args, cwd)
    return status, out


class Snakemake(unittest.TestCase):
    @unittest.skipUnless(shutil.which("snakemake"), "snakemake is not installed")
    def test_both_wrappers_in_one_workflow(self):
        with tempfile.TemporaryDirectory() as work:
            shutil.copy(PROTEOME, os.path.join(work, "proteome.fa"))
            wrappers = os.path.join(RECIPES, "snakemake", "ormidex")
            with open(os.path.join(work, "Snakefile"), "w") as f:
                f.write(f"""
rule all:
    input: "rows.tsv", "rows.csv.gz", "report.html"

rule stats:
    input: "proteome.fa"
    output: "rows.{{format}}"
    params: extra="--statistics all"
    threads: 2
    log: "stats.{{format}}.log"
    wrapper: "file:{wrappers}/stats"

rule report:
    input: "proteome.fa"
    output: html="report.html", json="summary.json", multiqc=directory("mqc")
    threads: 2
    log: "report.log"
    wrapper: "file:{wrappers}/report"
""")
            status, out, err = run(["snakemake", "--cores", "2", "--quiet"], work)
            self.assertEqual(status, 0, out + err)
            _, want = direct(["--statistics", "all", "-j", "2", "proteome.fa"], work)
            with open(os.path.join(work, "rows.tsv")) as f:
                self.assertEqual(f.read(), want)
            _, want_csv = direct(["--statistics", "all", "--format", "csv", "proteome.fa"], work)
            import gzip
            with gzip.open(os.path.join(work, "rows.csv.gz"), "rt", newline="") as f:
                self.assertEqual(f.read(), want_csv)
            self.assertTrue(os.path.getsize(os.path.join(work, "report.html")) > 10000)
            self.assertTrue(glob.glob(os.path.join(work, "mqc", "*_mqc.json")))


class Cwl(unittest.TestCase):
    @unittest.skipUnless(shutil.which("cwltool"), "cwltool is not installed")
    def test_rows_and_report(self):
        with tempfile.TemporaryDirectory() as work:
            cwl = os.path.join(RECIPES, "cwl")
            status, out, err = run(["cwltool", "--no-container", "--quiet", "--outdir", "rows",
                                    os.path.join(cwl, "ormidex-stats.cwl"), "--proteomes", PROTEOME,
                                    "--statistics", "all"], work)
            self.assertEqual(status, 0, out + err)
            _, want = direct(["--statistics", "all", PROTEOME], work)
            with open(os.path.join(work, "rows", "ormidex.tsv")) as f:
                self.assertEqual(f.read(), want)
            status, out, err = run(["cwltool", "--no-container", "--quiet", "--outdir", "report",
                                    os.path.join(cwl, "ormidex-report.cwl"), "--proteomes", PROTEOME], work)
            self.assertEqual(status, 0, out + err)
            for name in ("report.html", "summary.json"):
                self.assertTrue(os.path.getsize(os.path.join(work, "report", name)) > 1000, name)
            self.assertTrue(glob.glob(os.path.join(work, "report", "multiqc", "*_mqc.json")))


def nextflow_script(main_nf, values):
    """The script block of a module as Nextflow would run it: the Groovy string's ${...} and $name
    filled in from `values`, its escapes (\\\\, \\$) undone."""
    text = open(main_nf).read()
    block = re.search(r'\n    script:\n(.*?)\n    """\n(.*?)\n    """', text, re.S)
    definitions, body = block[1], block[2]
    for name in re.findall(r"def (\w+) =", definitions):
        assert name in values, name

    def fill(match):
        name = match[1] or match[2]
        return str(values[name])

    body = re.sub(r"(?<!\\)\$\{([\w.]+)\}|(?<!\\)\$([a-zA-Z_][\w.]*[\w])", fill, body)
    # Nextflow strips the block's common indentation, so that the heredoc's end marker stands at
    # the start of its line.
    return textwrap.dedent(body).replace("\\\\", "\\").replace("\\$", "$")


def declared_outputs(main_nf):
    text = open(main_nf).read()
    block = re.search(r"\n    output:\n(.*?)\n\n", text, re.S)[1]
    return re.findall(r'path\("([^"]+)"\)', block)


class Nextflow(unittest.TestCase):
    def test_the_modules_script_blocks_give_their_declared_outputs(self):
        modules = os.path.join(RECIPES, "nextflow", "modules", "ormidex")
        for module in ("stats", "report"):
            main_nf = os.path.join(modules, module, "main.nf")
            process = "ORMIDEX_" + module.upper()
            with tempfile.TemporaryDirectory() as work:
                shutil.copy(PROTEOME, os.path.join(work, "sample1.fa"))
                script = nextflow_script(main_nf, {"args": "", "prefix": "sample1", "task.cpus": 2,
                                                   "fasta": "sample1.fa", "task.process": process})
                status, out, err = run(script, work, shell=True)
                self.assertEqual(status, 0, (module, script, err))
                made = os.listdir(work)
                for pattern in declared_outputs(main_nf):
                    self.assertTrue(fnmatch.filter(made, pattern), (module, pattern, made))
                versions = yaml.safe_load(open(os.path.join(work, "versions.yml")))
                self.assertEqual(versions, {process: {"ormidex": VERSION}})
                if module == "stats":
                    _, want = direct(["-j", "2", "sample1.fa"], work)
                    self.assertEqual(open(os.path.join(work, "sample1.tsv")).read(), want)


def render_cheetah(template, values):
    """The part of Cheetah the tool's command uses: #if $name: … #end if, $name and ${name}, and
    \\$ for a literal dollar."""
    lines, keep = [], [True]
    for line in template.splitlines():
        stripped = line.strip()
        condition = re.fullmatch(r"#if \$(\w+):", stripped)
        if condition:
            keep.append(keep[-1] and bool(values[condition[1]]))
            continue
        if stripped == "#end if":
            keep.pop()
            continue
        if keep[-1]:
            lines.append(line)
    # Galaxy runs the command with its lines joined by blanks (commands are chained with &&).
    text = " ".join(line.strip() for line in lines if line.strip())
    text = re.sub(r"(?<!\\)\$\{?(\w+)\}?", lambda m: str(values[m[1]]), text)
    return text.replace("\\$", "$")


class Galaxy(unittest.TestCase):
    def test_the_tools_tests(self):
        folder = os.path.join(RECIPES, "galaxy")
        tool = ElementTree.parse(os.path.join(folder, "ormidex_stats.xml")).getroot()
        defaults = {}
        for param in tool.iter("param"):
            kind, name = param.get("type"), param.get("name")
            if kind == "select":
                chosen = [o.get("value") for o in param.iter("option") if o.get("selected") == "true"]
                defaults[name] = ",".join(chosen)
            elif kind == "boolean":
                defaults[name] = param.get("checked") == "true"
        command = tool.find("command").text
        tests = tool.find("tests").findall("test")
        self.assertTrue(tests)
        for test in tests:
            with tempfile.TemporaryDirectory() as work:
                values = dict(defaults)
                for param in test.findall("param"):
                    value = param.get("value")
                    if param.get("name") == "input":
                        value = os.path.join(folder, "test-data", value)
                    elif isinstance(defaults.get(param.get("name")), bool):
                        value = value == "true"
                    values[param.get("name")] = value
                outputs = {o.get("name"): o.get("file") for o in test.findall("output")}
                for name in outputs:
                    values[name] = os.path.join(work, name + ".out")
                status, out, err = run(render_cheetah(command, values), work, shell=True)
                self.assertEqual(status, 0, err)
                for name, expected in outputs.items():
                    with open(values[name], "rb") as made, open(os.path.join(folder, "test-data", expected), "rb") as f:
                        self.assertEqual(made.read(), f.read(), expected)


class Bioconda(unittest.TestCase):
    def test_build_script_into_an_empty_prefix_then_its_tests(self):
        with tempfile.TemporaryDirectory() as work:
            prefix = os.path.join(work, "prefix")
            os.mkdir(prefix)
            recipe = os.path.join(RECIPES, "bioconda", "ormidex")
            env = dict(os.environ, PREFIX=prefix, SRC_DIR=ROOT, PYTHON="/usr/bin/python3",
                       CPU_COUNT=str(os.cpu_count() or 2), CMAKE_BUILD_PARALLEL_LEVEL=str(os.cpu_count() or 2))
            status, out, err = run(["bash", os.path.join(recipe, "build.sh")], work, env=env)
            self.assertEqual(status, 0, err[-3000:])
            meta = open(os.path.join(recipe, "meta.yaml")).read()
            meta = re.sub(r"\{%.*?%\}", "", meta)
            meta = meta.replace("{{ name }}", "ormidex").replace("{{ version }}", VERSION)
            meta = re.sub(r"\{\{.*?\}\}", "x", meta)
            self.assertIn(f'version = "{VERSION}"', open(os.path.join(recipe, "meta.yaml")).read())
            tests = yaml.safe_load(meta)["test"]
            # What conda's test environment has: the prefix's programs and packages, "python".
            shims = os.path.join(work, "shims")
            os.mkdir(shims)
            os.symlink("/usr/bin/python3", os.path.join(shims, "python"))
            site = glob.glob(os.path.join(prefix, "lib", "python3*", "site-packages"))
            self.assertTrue(site, os.listdir(prefix))
            test_env = dict(os.environ, PATH=os.pathsep.join([os.path.join(prefix, "bin"), shims, "/usr/bin", "/bin"]),
                            PYTHONPATH=site[0])
            for module in tests["imports"]:
                status, out, err = run(["python", "-c", "import " + module], work, env=test_env)
                self.assertEqual(status, 0, err)
            for command in tests["commands"]:
                status, out, err = run(command, work, env=test_env, shell=True)
                self.assertEqual(status, 0, (command, out, err))


if __name__ == "__main__":
    unittest.main(verbosity=2)
