"""The README's notebook block runs as written, from the source folder."""
import os
import re
import subprocess
import sys

from conftest import SOURCE


def test_the_readme_notebook_runs(tmp_path):
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"<!-- notebook:[^>]*-->\n```python\n(.*?)```", text, re.S)
    assert block, "README.md has no notebook block"
    # From the source folder, as the README says; the plot goes to the temporary folder.
    code = block.group(1).replace('savefig("pi-gravy.png")', f'savefig({str(tmp_path / "pi-gravy.png")!r})')
    done = subprocess.run([sys.executable, "-c", code], cwd=SOURCE, capture_output=True, text=True, timeout=120,
                          env={**os.environ, "MPLBACKEND": "Agg"})
    assert done.returncode == 0, done.stderr
    assert "sp|P01308|INS_HUMAN" in done.stdout or "sp|P0CG48|UBC_HUMAN" in done.stdout
    try:
        import matplotlib  # noqa: F401
        assert (tmp_path / "pi-gravy.png").stat().st_size > 1000
    except ImportError:
        pass
