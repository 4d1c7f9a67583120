#!/usr/bin/env python3
"""quillo-cli ports, find and portscan against `ss -tanp`, whole processes, in one run.

Holds N loopback connections (2N + 1 endpoints of this process: a listener, N client ends,
N accepted ends), then runs each quillo-cli verb and `ss -tanp` in turn, A B A B ..., after
one warm-up each, and prints the median wall and CPU time of each command and the median
of the pair-by-pair ratios quillo-cli/ss. Before timing it checks that quillo-cli ports and
ss saw the same endpoints of this process (the local:remote pairs) and that find and the
port scan wrote one line per held endpoint. Output goes to a pipe that is read to its end,
as a terminal user's pager would.

    bench/ports/cli-vs-ss.py [--cli build/cli/quillo-cli] [--connections 5000] [--runs 9]

The goal: each ratio at most 0.5.
"""
import argparse
import os
import resource
import socket
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def hold_connections(count):
    """A listener on 127.0.0.1 and count connections to it, both ends kept open."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    need = 2 * count + 64
    if soft < need:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(max(need, soft), hard), hard))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4096)
    held = [listener]
    address = listener.getsockname()
    for _ in range(count):
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.connect(address)
        accepted, _ = listener.accept()
        held += [client, accepted]
    return held


def endpoint(sock):
    """Local and remote "address:port" of one held socket ("0.0.0.0:0" for a listener's peer)."""
    local = "%s:%d" % sock.getsockname()
    try:
        remote = "%s:%d" % sock.getpeername()
    except OSError:
        remote = "0.0.0.0:0"
    return local, remote


def run_timed(argv):
    """Runs argv with its output read through a pipe: (wall s, cpu s, exit code, output)."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    chunks = []
    while True:
        chunk = child.stdout.read(1 << 16)
        if not chunk:
            break
        chunks.append(chunk)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, child.returncode, b"".join(chunks).decode("utf-8", "replace")


def ss_pairs(text):
    """The local:remote pairs of ss -tan's lines, in quillo-cli's address forms."""
    pairs = set()
    for line in text.splitlines()[1:]:
        fields = line.split()
        if len(fields) < 5:
            continue

        def norm(field):
            address, _, port = field.rpartition(":")
            address = address.strip("[]")
            if address.startswith("::ffff:") and "." in address:
                address = address[len("::ffff:"):]
            if address == "*":
                address = "0.0.0.0"
            return "%s:%s" % (address, "0" if port == "*" else port)

        pairs.add((norm(fields[3]), norm(fields[4])))
    return pairs


def cli_pairs(text):
    pairs = set()
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) == 5:
            pairs.add(("%s:%s" % (fields[1], fields[2]), "%s:%s" % (fields[3], fields[4])))
    return pairs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "cli", "quillo-cli"))
    parser.add_argument("--ss", default="ss")
    parser.add_argument("--connections", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit("no quillo-cli at %s (build it first)" % cli)

    held = hold_connections(args.connections)
    ours = {endpoint(s) for s in held}
    # The name quillo-cli shows for this process: its executable's file name.
    own_name = os.path.basename(os.readlink("/proc/self/exe"))
    ss = [args.ss, "-tanp"]
    verbs = {
        "ports": [cli, "ports"],
        "find": [cli, "find", own_name],
        "portscan": [cli, "portscan"],
    }

    # The same endpoints of this process in both: a faster tool that misses rows is no win.
    _, _, _, ss_text = run_timed(ss)
    _, _, _, cli_text = run_timed(verbs["ports"])
    seen_ss = ss_pairs(ss_text) & ours
    seen_cli = cli_pairs(cli_text) & ours
    ok = seen_ss == ours and seen_cli == ours
    print("endpoints held: %d; seen by ss: %d; by quillo-cli ports: %d; same set: %s"
          % (len(ours), len(seen_ss), len(seen_cli), "yes" if ok else "NO"))
    others = (ss_pairs(ss_text) - ours) ^ (cli_pairs(cli_text) - ours)
    print("other processes' endpoints that differ between the two reads: %d" % len(others))
    _, _, code, find_text = run_timed(verbs["find"])
    find_lines = sum(1 for line in find_text.splitlines() if line.startswith("Loc "))
    _, _, _, scan_text = run_timed(verbs["portscan"])
    own_ports = {int(local.rpartition(":")[2]) for local, _ in ours}
    scan_lines = sum(1 for line in scan_text.splitlines()
                     if line.startswith(own_name + "\t  port ") and int(line.split("\t")[1].split()[1]) in own_ports)
    print("find %s: %d lines (exit %d); portscan lines of this process: %d" % (own_name, find_lines, code, scan_lines))
    ok = ok and find_lines >= len(ours) and scan_lines >= len(ours)

    with open("/proc/loadavg") as f:
        print("load average before timing: %s" % " ".join(f.read().split()[:3]))
    print("%-9s %10s %10s %10s %10s %12s %12s" % ("verb", "wall ms", "cpu ms", "ss wall", "ss cpu",
                                                  "wall ratio", "cpu ratio"))
    for verb, argv in verbs.items():
        run_timed(argv)  # warm-up
        run_timed(ss)
        a_wall, a_cpu, b_wall, b_cpu, r_wall, r_cpu = [], [], [], [], [], []
        for _ in range(args.runs):
            w, c, _, _ = run_timed(argv)
            sw, sc, _, _ = run_timed(ss)
            a_wall.append(w)
            a_cpu.append(c)
            b_wall.append(sw)
            b_cpu.append(sc)
            r_wall.append(w / sw)
            r_cpu.append(c / sc if sc > 0 else float("nan"))
        med = statistics.median
        print("%-9s %10.1f %10.1f %10.1f %10.1f %12.2f %12.2f" % (
            verb, 1000 * med(a_wall), 1000 * med(a_cpu), 1000 * med(b_wall), 1000 * med(b_cpu),
            med(r_wall), med(r_cpu)))
    with open("/proc/loadavg") as f:
        print("load average after timing: %s" % " ".join(f.read().split()[:3]))
    for s in held:
        s.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
