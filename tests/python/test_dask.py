"""ormidex.dask against ormidex.read_fasta, file by file: plain files cut into byte ranges, BGZF
files cut at member boundaries, gzip and small files whole; on a two-process cluster too."""
import errno
import gzip
import os

import numpy as np
import pandas as pd
import pytest

import ormidex
from test_ormidex import big_fasta

distributed = pytest.importorskip("distributed")
pytest.importorskip("fsspec")
bgzf = pytest.importorskip("Bio.bgzf")
import ormidex.dask  # noqa: E402


def write_bgzf(path, data):
    with bgzf.BgzfWriter(str(path), "wb") as f:
        f.write(data)


def expected_frame(paths, path_column=None, **options):
    frames = []
    for path in paths:
        frame = ormidex.read_fasta(path, dtype_backend="numpy_nullable", **options)
        if path_column:
            frame[path_column] = str(path)
        frames.append(frame)
    return pd.concat(frames, ignore_index=True)


def computed(frame, **compute):
    got = frame.compute(**compute).reset_index(drop=True)
    for name, dtype in got.dtypes.items():
        if isinstance(dtype, pd.CategoricalDtype):
            got[name] = got[name].astype(str).astype(object)
    return got


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("fasta")
    big = big_fasta(8_000).replace(b"\n", b"\r\n")  # CR LF, refused codes in the later parts
    (folder / "a_big.fa").write_bytes(big)
    write_bgzf(folder / "b_members.fa.gz", big_fasta(12_000))
    (folder / "c_packed.fa.gz").write_bytes(gzip.compress(big_fasta(300)))
    (folder / "d_small.fa").write_bytes(b">x one\nMKV\n>y two\nMKB\n")
    # One record longer than several parts: parts without a record start of their own.
    rng = np.random.default_rng(3)
    residues = np.frombuffer(b"ACDEFGHIKLMNPQRSTVWY", dtype=np.uint8)[rng.integers(0, 20, 600_000)].tobytes()
    body = b"\n".join(residues[i:i + 60] for i in range(0, len(residues), 60))
    write_bgzf(folder / "e_long.fa.gz", b">short\nMKV\n>long one\n" + body + b"\n>after\nWWW\n")
    return folder, sorted(folder.iterdir())


@pytest.mark.parametrize("options", [{"statistics": ["all"]}, {"columns": ["id", "line", "column", "pi"]},
                                     {"columns": ["length", "id"]},
                                     {"on_invalid": "skip"}])
def test_partitions_equal_read_fasta(files, options):
    folder, paths = files
    frame = ormidex.dask.read_fasta(str(folder / "*.fa*"), blocksize=100_000, include_path_column=True, **options)
    # The plain file and both BGZF files in several parts each, the long record's file in parts
    # of which some hold no record start.
    assert frame.npartitions >= len(paths) + 8
    long_parts = ormidex.dask.read_fasta(str(folder / "e_long.fa.gz"), blocksize=100_000)
    sizes = long_parts.map_partitions(len).compute(scheduler="sync").tolist()
    assert len(sizes) >= 3 and 0 in sizes and sum(sizes) == 3, sizes
    expected = expected_frame(paths, "path", **options)
    # Known meta: the computed frame's dtypes are those Dask was told.
    assert frame.dtypes.drop("path").equals(expected.dtypes.drop("path"))
    pd.testing.assert_frame_equal(computed(frame, scheduler="sync"), expected)


def test_parts_of_a_local_file_without_sendfile(files, monkeypatch):
    # A system whose sendfile cannot write to a pipe: the part's bytes go through Python instead.
    def refused(*args):
        raise OSError(errno.EINVAL, "Invalid argument")

    monkeypatch.setattr(os, "sendfile", refused)
    folder, paths = files
    frame = ormidex.dask.read_fasta(str(folder / "a_big.fa"), blocksize=50_000, residues="standard")
    assert frame.npartitions >= 10
    pd.testing.assert_frame_equal(computed(frame, scheduler="sync"),
                                  expected_frame([folder / "a_big.fa"], residues="standard"))


def test_urls_lists_and_whole_files(files, monkeypatch):
    folder, paths = files
    options = {"statistics": "number"}
    expected = expected_frame(paths, **options)
    for source in ([f"file://{p}" for p in paths], [str(p) for p in paths]):
        frame = ormidex.dask.read_fasta(source, blocksize=None, **options)
        assert frame.npartitions == len(paths)
        pd.testing.assert_frame_equal(computed(frame, scheduler="sync"), expected)
    # A file system that is not the local one (fsspec's memory://): files read as file objects.
    import fsspec
    memory = fsspec.filesystem("memory")
    for path in paths:
        memory.pipe(f"/ormidex-test/{path.name}", path.read_bytes())
    try:
        frame = ormidex.dask.read_fasta("memory://ormidex-test/*", blocksize=100_000, include_path_column="file")
        got = computed(frame, scheduler="sync")
        assert got["file"].str.startswith("/ormidex-test/").all()
        pd.testing.assert_frame_equal(got.drop(columns="file"), expected)
    finally:
        memory.rm("/ormidex-test", recursive=True)
    # One thread per task unless asked: the threads every task reads with.
    for asked, want in [({}, {1}), ({"threads": 3}, {3})]:
        threads = set()
        real = ormidex.read_fasta

        def spy(*args, **kwargs):
            threads.add(kwargs.get("threads"))
            return real(*args, **kwargs)

        monkeypatch.setattr(ormidex, "read_fasta", spy)
        ormidex.dask.read_fasta(str(folder / "*.fa*"), blocksize=100_000, **asked).compute(scheduler="sync")
        monkeypatch.undo()
        assert threads == want
    with pytest.raises(FileNotFoundError):
        ormidex.dask.read_fasta(str(folder / "*.nothing"))
    with pytest.raises(TypeError, match="index_col"):
        ormidex.dask.read_fasta(str(paths[0]), index_col="id")


def test_a_refused_record_in_a_later_part_names_its_line(files):
    folder, paths = files
    path = folder / "a_big.fa"
    # The standard set refuses the file's B and X (the extended one, the default, counts them).
    whole = ormidex.read_fasta(path, residues="standard")
    refused = whole[whole["error"].notna()]
    places = {(int(r.line), int(r.column), r.id): r.error for r in refused.itertuples()}
    frame = ormidex.dask.read_fasta(str(path), blocksize=2_000, on_invalid="fail", residues="standard")
    # Parts after the first hold refused records too; whichever part raises first, its record is
    # named by its place in the whole file.
    with pytest.raises(ormidex.InvalidResidueError) as parts:
        frame.compute(scheduler="sync")
    got = parts.value
    assert got.path == str(path) and (got.line, got.column, got.id) in places
    assert str(got) == f"{path}:{got.line}:{got.column}: {got.id}: {places[(got.line, got.column, got.id)]}"


PIECE = 1 << 22  # the bytes a local part's line ends are counted in at a time


@pytest.mark.parametrize("data, start, end, lines", [
    (b"a\r\nb\rc\n\nd", 0, None, 4),             # CR LF, a lone CR, LF, none at the end
    (b"a\r\nb", 2, None, 1),                        # an LF whose CR lies before the part
    (b"a\r\nb", 0, 2, 1),                           # a CR whose LF lies after it
    (b"A" * (PIECE - 1) + b"\r\nB\n", 0, None, 2),  # a CR LF across two pieces is one line end
    (b"A" * (PIECE - 1) + b"\r\rB", 0, None, 2),     # two CRs across them are two
    (b"", 0, None, 0),
])
def test_line_ends_of_a_local_part(tmp_path, data, start, end, lines):
    path = tmp_path / "part.fa"
    path.write_bytes(data)
    end = len(data) if end is None else end
    fs = pytest.importorskip("fsspec.implementations.local").LocalFileSystem()
    assert ormidex.dask._count_lines("range", fs, str(path), (start, end)) == lines
    with pytest.raises(FileNotFoundError):
        ormidex.dask._count_lines("range", fs, str(tmp_path / "gone.fa"), (0, 1))


def test_on_a_cluster_of_two_processes(files):
    folder, paths = files
    options = {"statistics": ["all"]}
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        frame = ormidex.dask.read_fasta(str(folder / "*.fa*"), blocksize=100_000, **options)
        pd.testing.assert_frame_equal(computed(frame, scheduler=client.get), expected_frame(paths, **options))


def test_features_partitions_equal_features(tmp_path):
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
    got = frame.compute(scheduler="sync").reset_index(drop=True)
    pd.testing.assert_frame_equal(got, expected)
    # Refused records (every 997th from the 6th: 7 in the big file, 1 in the other) keep the line of
    # the whole file in their warning, which the frame's equality above checks.
    assert got["warning"].str.contains("Invalid").sum() == 7 + 1
    # The path column names each row's file, as the file column of one call on both paths does.
    paths = [str(tmp_path / name) for name in ("a_big.fa", "b_packed.fa.gz")]
    with_path = ormidex.dask.features(str(tmp_path / "*.fa*"), sets, blocksize=100_000, include_path_column=True,
                                      **options).compute(scheduler="sync").reset_index(drop=True)
    both = ormidex.features(paths, sets, **options)
    assert with_path["path"].astype(str).tolist() == both["file"].tolist()
    pd.testing.assert_frame_equal(with_path.drop(columns="path"), both.drop(columns="file"))


@pytest.mark.parametrize("size, slots", [(2_006_000_000, 1), (2_006_000_000, 4), (2_006_000_000, 8),
                                         (125_000_000, 15), (9_000_000, 4), (3_000_000, 8)])
def test_auto_parts_fill_every_task_slot(size, slots):
    blocksize = ormidex.dask._auto_blocksize(size, slots)
    parts = -(-size // blocksize)
    # Whole rounds of tasks of at most 64 MiB, unless parts of 8 MiB are too few for a round.
    assert blocksize <= 64 * 2**20 or parts == 1
    assert parts % slots == 0 or parts == max(1, size // (8 * 2**20))
