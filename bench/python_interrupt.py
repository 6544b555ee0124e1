#!/usr/bin/env python3
"""How soon a read stops after Ctrl-C: the latency from SIGINT to KeyboardInterrupt, for a path,
a file object and sequences in memory, with the median and the largest of several tries.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_interrupt.py [TRIES]
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def one_try(path, how):
    read = {"path": f"ormidex.read_fasta({path!r}, statistics='all')",
            "file object": f"ormidex.read_fasta(open({path!r}, 'rb'), statistics='all')",
            "sequences": "ormidex.from_sequences(seqs * 20, statistics='all', threads=1)"}[how]
    script = textwrap.dedent(f"""
        import time, ormidex
        ormidex.from_sequences(["MKV"])
        seqs = [l.strip() for l in open({path!r}) if not l.startswith(">")][:100_000]
        print("reading", flush=True)
        try:
            {read}
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", time.monotonic(), flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline().strip() == "reading"
    time.sleep(0.1)  # a read of every core is over in well under a second
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=120)
    if not out.startswith("interrupted"):
        return None
    return float(out.split()[1]) - sent


def main():
    tries = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "big.fa")
        subprocess.run([sys.executable, os.path.join(HERE, "make_fasta.py"), path, "1600000", "200"], check=True)
        print(f"cores: {os.cpu_count()}, load average: {os.getloadavg()[0]:.1f}")
        for how in ("path", "file object", "sequences"):
            times = [t for t in (one_try(path, how) for _ in range(tries)) if t is not None]
            if not times:
                print(f"{how}: the read ended before the signal")
                continue
            print(f"{how}: median {statistics.median(times) * 1000:.0f} ms, "
                  f"largest {max(times) * 1000:.0f} ms of {len(times)} (goal 200 ms)")


if __name__ == "__main__":
    main()
