"""Builds the extension ormidex._core with CMake (the project's own build), for the interpreter
that runs this: ``pip install --no-build-isolation .``."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The version of CMakeLists.txt's project(): one version for the programs and the module."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\s*Ormidex\s+VERSION\s+([0-9][0-9.]*)", f.read(), re.M)
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(Ormidex VERSION ...)")
    return found.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = [
            "cmake", "-S", ROOT, "-B", build,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DORMIDEX_GUI=OFF", "-DORMIDEX_TESTS=OFF", "-DORMIDEX_PYTHON=ON", "-DORMIDEX_CLI=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", build, "--target", "ormidex_core", "-j", jobs], check=True)
        built = os.path.join(build, "python", "ormidex")
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        for name in os.listdir(built):
            if name.startswith("_core") and name.endswith(".so"):
                shutil.copy2(os.path.join(built, name), os.path.join(target, os.path.basename(self.get_ext_fullpath(ext.name))))
        # The amino-acid table beside the module, as the installed program has it in share/.
        shutil.copy2(os.path.join(ROOT, "aa.txt"), os.path.join(target, "aa.txt"))


setup(
    ext_modules=[CMakeExtension("ormidex._core")],
    cmdclass={"build_ext": CMakeBuild},
    version=project_version(),
    package_data={"ormidex": ["__init__.pyi", "dask.pyi", "py.typed"]},
    # Not build/: that is the project's own CMake build folder.
    options={"build": {"build_base": "build-python"}},
)
