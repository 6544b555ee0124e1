"""A Dask cluster of separate hosts on one machine: a scheduler and N workers, each a process in a
network namespace of its own, the namespaces joined by veth links to one bridge (in a namespace
of its own too, so the machine's own network is left alone). The files are shared, as on a
cluster's shared file system; only the network is apart. Needs root and iproute2 (`ip netns`).

    with Cluster(workers=4, pythonpath="build/python") as cluster:
        client = cluster.client()          # a Client from this process, through the bridge
        ...
        cluster.kill_worker(0)             # SIGKILL, no nanny to start it again
"""
import os
import signal
import subprocess
import sys
import time


def _run(*command):
    subprocess.run(command, check=True, capture_output=True, timeout=60)


class Cluster:
    def __init__(self, workers=4, pythonpath=None, threads=1, log_dir=None, memory_limit="4GB"):
        tag = f"ox{os.getpid() % 100000}"
        self.bridge_ns = f"{tag}-sw"
        self.hosts = [f"{tag}-s"] + [f"{tag}-w{k}" for k in range(workers)] + [f"{tag}-c"]
        # A /24 of the test's own, from the process id: several runs on one machine do not meet.
        self.net = f"10.{200 + os.getpid() % 50}.{os.getpid() % 250}"
        self.addresses = {host: f"{self.net}.{k + 1}" for k, host in enumerate(self.hosts)}
        self.scheduler_address = f"tcp://{self.addresses[self.hosts[0]]}:8786"
        self.threads = threads
        self.memory_limit = memory_limit
        self.env = {**os.environ, "PYTHONDONTWRITEBYTECODE": "1", "DASK_DISTRIBUTED__WORKER__DAEMON": "False"}
        if pythonpath:
            self.env["PYTHONPATH"] = os.path.abspath(pythonpath)
        self.log_dir = log_dir
        self.processes = {}
        self.made = []

    # -- the network

    def _make_network(self):
        _run("ip", "netns", "add", self.bridge_ns)
        self.made.append(self.bridge_ns)
        _run("ip", "-n", self.bridge_ns, "link", "add", "br0", "type", "bridge")
        _run("ip", "-n", self.bridge_ns, "link", "set", "br0", "up")
        _run("ip", "-n", self.bridge_ns, "link", "set", "lo", "up")
        for k, host in enumerate(self.hosts):
            _run("ip", "netns", "add", host)
            self.made.append(host)
            # The pair made inside the host's namespace; one end moved to the bridge's.
            _run("ip", "-n", host, "link", "add", "eth0", "type", "veth", "peer", "name", f"p{k}")
            _run("ip", "-n", host, "link", "set", f"p{k}", "netns", self.bridge_ns)
            _run("ip", "-n", self.bridge_ns, "link", "set", f"p{k}", "master", "br0")
            _run("ip", "-n", self.bridge_ns, "link", "set", f"p{k}", "up")
            _run("ip", "-n", host, "addr", "add", f"{self.addresses[host]}/24", "dev", "eth0")
            _run("ip", "-n", host, "link", "set", "eth0", "up")
            _run("ip", "-n", host, "link", "set", "lo", "up")

    def _remove_network(self):
        for name in reversed(self.made):
            subprocess.run(["ip", "netns", "delete", name], capture_output=True, timeout=60)
        self.made = []

    # -- the processes

    def _start(self, name, host, command):
        log = open(os.path.join(self.log_dir, f"{name}.log"), "wb") if self.log_dir else subprocess.DEVNULL
        process = subprocess.Popen(["ip", "netns", "exec", host, *command], env=self.env, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.processes[name] = process
        return process

    def worker_names(self):
        return [name for name in self.processes if name.startswith("worker")]

    def kill_worker(self, k):
        """Kills worker k's process group (the worker itself: no nanny) with SIGKILL."""
        process = self.processes[f"worker{k}"]
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(timeout=30)

    def __enter__(self):
        try:
            self._make_network()
            scheduler, *workers, self.client_host = self.hosts
            python = sys.executable
            self._start("scheduler", scheduler, [python, "-m", "distributed.cli.dask_scheduler", "--host",
                                                 self.addresses[scheduler], "--port", "8786",
                                                 "--dashboard-address", ":0", "--no-dashboard"])
            for k, host in enumerate(workers):
                self._start(f"worker{k}", host, [python, "-m", "distributed.cli.dask_worker", self.scheduler_address,
                                                 "--host", self.addresses[host], "--nthreads", str(self.threads),
                                                 "--no-nanny", "--no-dashboard", "--name", f"worker{k}",
                                                 # Not Dask's share of this machine's memory by
                                                 # threads (1.7 GB here), past which it pauses.
                                                 "--memory-limit", self.memory_limit,
                                                 "--death-timeout", "60"])
            self._wait_for_workers(len(workers))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _in_client_namespace(self, code, timeout=600):
        """Runs Python code in the client's namespace; its standard output."""
        done = subprocess.run(["ip", "netns", "exec", self.client_host, sys.executable, "-c", code], env=self.env,
                              capture_output=True, text=True, timeout=timeout)
        if done.returncode != 0:
            raise RuntimeError(done.stderr[-4000:])
        return done.stdout

    def _wait_for_workers(self, count):
        code = (f"from distributed import Client\n"
                f"c = Client({self.scheduler_address!r}, timeout=60)\n"
                f"c.wait_for_workers({count}, timeout=120)\n"
                f"print(len(c.scheduler_info()['workers']))\n")
        for _ in range(3):
            try:
                if int(self._in_client_namespace(code, timeout=180).split()[-1]) >= count:
                    return
            except RuntimeError:
                time.sleep(1)
        raise RuntimeError("the workers did not join the scheduler")

    def run_client(self, code, on_line=None, timeout=1800):
        """Runs a client script in the client's own namespace (it reaches the scheduler through the
        bridge only); ``SCHEDULER`` is defined for it. Each line it prints is handed to
        ``on_line``, whose answer (if any) is written to the script's standard input. Its output."""
        process = subprocess.Popen(["ip", "netns", "exec", self.client_host, sys.executable, "-u", "-c",
                                    f"SCHEDULER = {self.scheduler_address!r}\n{code}"], env=self.env, text=True,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        lines = []
        try:
            for line in process.stdout:
                lines.append(line)
                answer = on_line(line.rstrip("\n")) if on_line else None
                if answer is not None:
                    process.stdin.write(answer + "\n")
                    process.stdin.flush()
                if time.monotonic() > deadline:
                    raise TimeoutError("the client script ran out of time")
            process.wait(timeout=max(deadline - time.monotonic(), 1))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        if process.returncode != 0:
            raise RuntimeError(process.stderr.read()[-4000:])
        return "".join(lines)

    def __exit__(self, *exc):
        for process in self.processes.values():
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=20)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait(timeout=20)
        self.processes = {}
        self._remove_network()
        return False
