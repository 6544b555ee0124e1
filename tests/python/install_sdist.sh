#!/usr/bin/env bash
# The package as a user gets it: an sdist built from the source tree (what MANIFEST.in takes),
# installed with pip into a fresh virtual environment (Debian's pybind11, numpy and pandas from
# the system's packages, no index, no build isolation), its metadata checked, and the pytest
# suite run against that copy.
#   install_sdist.sh PYTHON SOURCE_DIR [ORMIDEX_STATS]
set -euo pipefail
python=$1 source=$2 stats=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/egg"
export TMPDIR=$work/tmp CCACHE_BASEDIR=$work # compiler caches hit whatever pip's folder is called

cd "$source"
"$python" setup.py -q egg_info --egg-base "$work/egg" sdist --dist-dir "$work/dist" >"$work/sdist.log" 2>&1 ||
  { cat "$work/sdist.log"; exit 1; }
sdist=$(echo "$work"/dist/ormidex-*.tar.gz)
version=$(sed -nE 's/^project\(Ormidex VERSION ([0-9.]+).*/\1/p' "$source/CMakeLists.txt")
[[ $sdist == */ormidex-$version.tar.gz ]] || { echo "sdist $sdist is not version $version" >&2; exit 1; }
listing=$(tar -tzf "$sdist")
for needed in CMakeLists.txt aa.txt LICENSE core/CMakeLists.txt proteome/stats_run.cpp report/CMakeLists.txt \
              python/ormidex_core.cpp python/ormidex/__init__.pyi python/ormidex/dask.pyi python/ormidex/py.typed; do
  grep -qx "ormidex-$version/$needed" <<<"$listing" || { echo "sdist lacks $needed" >&2; exit 1; }
done

"$python" -m venv --system-site-packages "$work/venv"
cd "$work"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-deps --no-index "$sdist"
"$work/venv/bin/python" - "$version" <<'PY'
import importlib.metadata, os, sys
import ormidex
version = sys.argv[1]
assert ormidex.__version__ == version, ormidex.__version__
assert ormidex.__file__.startswith(sys.prefix), ormidex.__file__  # the installed copy, not the source
assert os.path.exists(ormidex.DATA_FILE)
meta = importlib.metadata.metadata("ormidex")
assert meta["Version"] == version and meta["License"] == "GPL-3.0-or-later", meta
assert any(c.startswith("License :: OSI Approved :: GNU General Public License v3 or later") for c in
           meta.get_all("Classifier")), meta.get_all("Classifier")
assert any(u.startswith("Homepage, https://") for u in meta.get_all("Project-URL")), meta.get_all("Project-URL")
assert len(meta.get_payload() or "") < 4000, "the long description is the module's short README"
files = {str(f) for f in importlib.metadata.files("ormidex")}
assert {"ormidex/__init__.pyi", "ormidex/dask.pyi", "ormidex/py.typed", "ormidex/aa.txt"} <= files, files
assert ormidex.from_sequences(["MKV"])["length"].tolist() == [3]
print("installed", ormidex.__file__, version)
PY
if [ -n "$stats" ]; then
  ORMIDEX_STATS="$stats" ORMIDEX_SOURCE_DIR="$source" PYTHONDONTWRITEBYTECODE=1 \
    "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/tests/python"
fi
