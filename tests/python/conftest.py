"""The suite runs against the installed package ormidex; ORMIDEX_STATS names the ormidex-stats
program whose rows it must equal, ORMIDEX_SOURCE_DIR the source tree (aa.txt, fixtures)."""
import os

import pytest

SOURCE = os.environ.get("ORMIDEX_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))


@pytest.fixture(scope="session")
def source_dir():
    return SOURCE


@pytest.fixture(scope="session")
def stats_program():
    program = os.environ.get("ORMIDEX_STATS")
    if not program:
        pytest.skip("ORMIDEX_STATS is not set")
    return program


def fixture_path(name):
    return os.path.join(SOURCE, "tests", "cli", "data", name)
