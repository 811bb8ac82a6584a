#!/usr/bin/env python3
"""Start-up time and idle memory of the shell beside the floor, a minimal WebKitGTK window.

Both load the same loopback page under one Xvfb desktop (with a tray host and a session bus),
each run with fresh HOME and XDG folders. Start-up is the time from starting the process to the
page's load event, which the page reports by POSTing to the server. Memory is the PSS summed over
the process and all its children (the web and network processes) after a few idle seconds.

    cmake --preset release && cmake --build --preset release
    python3 bench/startup.py                # build/release, 7 runs each
    python3 bench/startup.py --build build/dev --runs 3
"""

import argparse
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from rig import Rig, WorkbenchServer, process_tree  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head>
<body><h1>Workbench stand-in</h1><input autofocus>
<script>addEventListener('load', () => fetch('/report', {method: 'POST',
  body: JSON.stringify({event: 'load', at: performance.now()})}));</script></body></html>"""

IDLE_SECONDS = 5
STARTUP_TARGET = 1.10
MEMORY_TARGET_MB = 10


def pss_kib(pid):
    total = 0
    for member in process_tree(pid):
        try:
            with open(f"/proc/{member}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def measure(rig, server, args, env):
    server.reports.clear()
    started = time.monotonic()
    popen = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        server.wait_for_report("load", timeout=60)
        startup = time.monotonic() - started
        time.sleep(IDLE_SECONDS)
        memory = pss_kib(popen.pid)
    finally:
        rig._end(popen)
    return startup, memory


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--runs", type=int, default=7)
    options = parser.parse_args()
    shell = os.path.join(options.build, "src", "pellamo-seat-local")
    floor = os.path.join(options.build, "bench", "velmora-floor")
    cache = open(os.path.join(options.build, "CMakeCache.txt")).read()
    url = next(line.split("=", 1)[1] for line in cache.splitlines()
               if line.startswith("VELMORA_LOCAL_WORKBENCH_URL:"))

    with Rig("bench") as rig:
        rig.start_desktop()
        server = WorkbenchServer(url=url, pages={"/app": PAGE})
        try:
            results = {"shell": [], "floor": []}
            for run in range(options.runs):
                for name, args in (("floor", [floor, url]), ("shell", [shell])):
                    home = os.path.join(rig.root, f"{name}-{run}")
                    os.makedirs(home)
                    env = rig.environment(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                                          XDG_CACHE_HOME=os.path.join(home, "cache"),
                                          XDG_CONFIG_HOME=os.path.join(home, "config"))
                    results[name].append(measure(rig, server, args, env))
        finally:
            server.close()

    def summary(name):
        startups = [startup for startup, _ in results[name]]
        memories = [memory for _, memory in results[name]]
        return statistics.median(startups), statistics.median(memories) / 1024

    shell_startup, shell_memory = summary("shell")
    floor_startup, floor_memory = summary("floor")
    print(f"{'':8}{'start-up (median)':>20}{'idle PSS (median)':>20}")
    print(f"{'floor':8}{floor_startup * 1000:>17.0f} ms{floor_memory:>17.1f} MB")
    print(f"{'shell':8}{shell_startup * 1000:>17.0f} ms{shell_memory:>17.1f} MB")
    ratio = shell_startup / floor_startup
    extra = shell_memory - floor_memory
    print(f"start-up: {ratio:.2f} x the floor (target {STARTUP_TARGET:.2f} x): "
          f"{'met' if ratio <= STARTUP_TARGET else 'missed'}")
    print(f"memory: floor {extra:+.1f} MB (target +{MEMORY_TARGET_MB} MB): "
          f"{'met' if extra <= MEMORY_TARGET_MB else 'missed'}")


if __name__ == "__main__":
    main()
