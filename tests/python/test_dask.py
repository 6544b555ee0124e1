"""ormidex.dask on a distributed cluster of two worker processes equals ormidex.read_fasta."""
import gzip

import pandas as pd
import pytest

import ormidex
from test_ormidex import big_fasta

distributed = pytest.importorskip("distributed")
import ormidex.dask  # noqa: E402


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


def test_partitions_equal_read_fasta(client, tmp_path):
    # A plain file cut into byte ranges (CR LF and a refused code in the later parts), a gzip file, a small file.
    big = big_fasta(8_000).replace(b"\n", b"\r\n")
    (tmp_path / "a_big.fa").write_bytes(big)
    (tmp_path / "b_packed.fa.gz").write_bytes(gzip.compress(big_fasta(300)))
    (tmp_path / "c_small.fa").write_bytes(b">x one\nMKV\n>y two\nMKB\n")
    options = {"statistics": ["all"], "threads": 1, "residues": "standard"}
    frame = ormidex.dask.read_fasta(str(tmp_path / "*.fa*"), blocksize=100_000, **options)
    assert frame.npartitions > 5
    expected = pd.concat([ormidex.read_fasta(tmp_path / name, **options)
                          for name in ("a_big.fa", "b_packed.fa.gz", "c_small.fa")], ignore_index=True)
    got = frame.compute(scheduler=client.get).reset_index(drop=True)
    pd.testing.assert_frame_equal(got, expected)
    assert got["error"].notna().sum() == 9 + 1 + 1


def test_features_partitions_equal_features(client, tmp_path):
    big = big_fasta(6_000)
    (tmp_path / "a_big.fa").write_bytes(big)
    (tmp_path / "b_packed.fa.gz").write_bytes(gzip.compress(big_fasta(200)))
    # The standard set refuses the big file's X (the extended one, the default, counts it).
    options = {"lag": 5, "lambda_": 5, "threads": 1, "residues": "standard"}
    sets = ["aac", "ctd", "moran", "paac"]
    frame = ormidex.dask.features(str(tmp_path / "*.fa*"), sets, blocksize=100_000, **options)
    assert frame.npartitions > 3
    expected = pd.concat([ormidex.features(tmp_path / name, sets, **options)
                          for name in ("a_big.fa", "b_packed.fa.gz")], ignore_index=True)
    got = frame.compute(scheduler=client.get).reset_index(drop=True)
    pd.testing.assert_frame_equal(got, expected)
    # Refused records (every 997th from the 6th: 7 in the big file, 1 in the other) keep the line of
    # the whole file in their warning, which the frame's equality above checks.
    assert got["warning"].str.contains("Invalid").sum() == 7 + 1
