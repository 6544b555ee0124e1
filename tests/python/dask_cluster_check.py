#!/usr/bin/python3
"""A Dask cluster of a scheduler and four workers, each in a network namespace of its own on one
bridge, reads a proteome split into 16 files from a shared folder through ormidex.dask; one
worker process is killed while the tasks run, and the result must still equal read_fasta of the
same files in one process (Dask runs the lost tasks again on the others). Needs root.

    dask_cluster_check.py BUILD_PYTHON_DIR      (CTest: -DORMIDEX_CLUSTER_TEST=ON, test python_cluster)
"""
import os
import sys
import tempfile

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from netns_cluster import Cluster  # noqa: E402

CLIENT = """
import sys, pandas as pd
from distributed import Client, as_completed
import ormidex.dask

client = Client(SCHEDULER, timeout=60)
frame = ormidex.dask.read_fasta(FOLDER + "/*.fa", blocksize=2 << 20, statistics="all")
parts = client.compute(frame.to_delayed())
names = {a: w["name"] for a, w in client.scheduler_info()["workers"].items()}
done = 0
killed = None
for future in as_completed(parts):
    done += 1
    if killed is None and done >= 8:
        # A worker with tasks still to run: the one to lose.
        busy = [a for a, tasks in client.processing().items() if tasks]
        print("kill", names[busy[0]] if busy else sorted(names.values())[0], flush=True)
        killed = sys.stdin.readline().strip()
got = pd.concat(client.gather(parts), ignore_index=True)
got.to_pickle(FOLDER + "/cluster.pkl")
print("partitions", len(parts), "after", killed, "workers", len(client.scheduler_info()["workers"]))
"""


def proteome(folder, files=16, records=6_000):
    rng = np.random.default_rng(11)
    letters = np.frombuffer(b"ACDEFGHIKLMNPQRSTVWY", dtype=np.uint8)
    paths = []
    for f in range(files):
        out = []
        for i in range(records):
            seq = letters[rng.integers(0, 20, 200 + (i * 37) % 600)].tobytes()
            if i % 1_499 == 7:
                seq = seq[:20] + b"B" + seq[20:]  # a refused record now and then
            lines = b"\n".join(seq[k:k + 60] for k in range(0, len(seq), 60))
            out.append(b">f%dp%d protein %d of file %d\n%s\n" % (f, i, i, f, lines))
        path = os.path.join(folder, f"part{f:02d}.fa")
        with open(path, "wb") as g:
            g.write(b"".join(out))
        paths.append(path)
    return paths


def main():
    build_python = os.path.abspath(sys.argv[1])
    sys.path.insert(0, build_python)
    import ormidex

    if os.geteuid() != 0:
        print("dask_cluster_check.py: needs root for its network namespaces", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        paths = proteome(folder)
        expected = pd.concat([ormidex.read_fasta(p, statistics="all", dtype_backend="numpy_nullable")
                              for p in paths], ignore_index=True)
        logs = os.path.join(folder, "logs")
        os.mkdir(logs)
        with Cluster(workers=4, pythonpath=build_python, log_dir=logs) as cluster:
            killed = []

            def on_line(line):
                if line.startswith("kill "):
                    name = line.split()[1]
                    cluster.kill_worker(int(name.removeprefix("worker")))
                    killed.append(name)
                    return name
                return None

            out = cluster.run_client(f"FOLDER = {folder!r}\n{CLIENT}", on_line=on_line)
        print(out.strip())
        assert killed, "no worker was killed"
        assert "workers 3" in out, out
        got = pd.read_pickle(os.path.join(folder, "cluster.pkl"))
        pd.testing.assert_frame_equal(got, expected)
        print(f"dask_cluster_check.py: {len(got)} rows from 16 files equal read_fasta after losing {killed[0]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
