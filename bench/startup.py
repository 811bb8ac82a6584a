"""Start-up time and idle memory of one program under the rig's desktop, for bench/run_all.py.

Start-up is the time from starting the process to the page's first request reaching the loopback
server. Memory is the PSS summed over the process and all its children (the web and network
processes) after a few idle seconds. Each run gets fresh HOME and XDG folders.
"""

import os
import subprocess
import sys
import time
from urllib.parse import urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from rig import process_tree, wait_for  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head>
<body><h1>Workbench stand-in</h1><input autofocus></body></html>"""

IDLE_SECONDS = 5


def pss_kib_of_one(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            return next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
    except OSError:
        return 0


def pss_kib(pid):
    return sum(pss_kib_of_one(member) for member in process_tree(pid))


def startup_and_memory(desktop, server, args, home):
    """(seconds to the first request of the page, idle PSS in KiB) of the program `args`."""
    os.makedirs(home)
    env = desktop.environment(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                              XDG_CACHE_HOME=os.path.join(home, "cache"),
                              XDG_CONFIG_HOME=os.path.join(home, "config"))
    server.pages[urlsplit(server.url).path] = PAGE
    server.requests.clear()
    started = time.monotonic()
    popen = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        wait_for(lambda: server.requests, timeout=60, interval=0.002, what="the page's request")
        startup = server.requests[0][1] - started
        time.sleep(IDLE_SECONDS)
        memory = pss_kib(popen.pid)
    finally:
        desktop._end(popen)
    return startup, memory
