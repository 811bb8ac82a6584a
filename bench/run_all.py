#!/usr/bin/env python3
"""The shell beside the engine's floor, measured in one run and printed as one table.

    cmake --preset release -B build/bench -DVELMORA_BUILD_TESTS=ON \\
        -DVELMORA_E2E_WORKBENCH_URL=http://127.0.0.1:<port>/app
    cmake --build build/bench --target bench      (or: python3 bench/run_all.py build/bench)

BUILD_DIR holds a build of the end-to-end shell (pellamo-seat-e2e; Release, so that the shell and
not its debug checks is measured) and of the two floors, velmora-floor (a bare WebKitGTK window)
and bench_bridge_floor (a bare web view with an echo scheme and an echo message handler). The
loopback address compiled into the shell is read from the build's cache; its port must be free.

Shell and floor take turns under one Xvfb desktop (tray host and session bus), round after
round, so that a change in the machine's load reaches both; every figure is the median over the
rounds, and the load average is printed beside the table.
"""

import argparse
import os
import statistics
import subprocess
import sys


def compiled_url(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        return next(line.split("=", 1)[1].strip() for line in cache
                    if line.startswith("VELMORA_E2E_WORKBENCH_URL:"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=3.0, help="per rate measurement")
    options = parser.parse_args()
    # The rig reads the address when it is imported.
    os.environ["VELMORA_WORKBENCH_URL"] = compiled_url(options.build)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
    import rig
    from bridge_bench import bridge_figures
    from startup import startup_and_memory

    shell = os.path.join(options.build, "src", "pellamo-seat-e2e")
    floors = {"startup": os.path.join(options.build, "bench", "velmora-floor"),
              "bridge": os.path.join(options.build, "bench", "bench_bridge_floor")}
    figures = {"shell": [], "floor": []}
    loads = []
    with rig.Rig("bench") as desktop:
        desktop.start_desktop()
        server = desktop.serve()
        programs = {"shell": [shell], "floor": [floors["startup"], rig.WORKBENCH_URL]}
        bridge_starts = {
            "shell": lambda: desktop.start_shell(executable=shell).popen,
            "floor": lambda: desktop._start([floors["bridge"], rig.WORKBENCH_URL],
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL),
        }
        for round_number in range(options.rounds):
            loads.append(os.getloadavg()[0])
            # Each goes first in every other round, so neither always meets a cold disk cache.
            order = ("floor", "shell") if round_number % 2 == 0 else ("shell", "floor")
            for name in order:
                home = os.path.join(desktop.root, f"{name}-{round_number}")
                startup, memory = startup_and_memory(desktop, server, programs[name], home)
                figure = {"startup_ms": startup * 1000, "pss_mb": memory / 1024}
                figure.update(bridge_figures(desktop, server, bridge_starts[name], "rates",
                                             options.seconds))
                if round_number == 0:
                    figure.update(bridge_figures(desktop, server, bridge_starts[name], "big",
                                                 options.seconds))
                figures[name].append(figure)
        loads.append(os.getloadavg()[0])
    print_table(figures, loads, options)


# (label, figure key, unit, goal text, goal test of (shell, floor))
MEASURES = (
    ("start-up to first request", "startup_ms", "ms", "<= 1.05x", lambda s, f: s <= 1.05 * f),
    ("idle memory (PSS, tree)", "pss_mb", "MB", "<= +5 MB", lambda s, f: s <= f + 5),
    ("refused calls, request protocol", "request_rate", "/s", ">= 0.95x",
     lambda s, f: s >= 0.95 * f),
    ("calls over posted messages", "posted_rate", "/s", ">= 0.9x", lambda s, f: s >= 0.9 * f),
    ("10 MB payload, request protocol", "request_10mb_ms", "ms", "<= 1.2x",
     lambda s, f: s <= 1.2 * f),
    # Where a posted call's time goes; no goal of their own.
    ("  CPU per posted call, own process", "posted_ui_cpu_us", "us", "", None),
    ("  CPU per posted call, web process", "posted_web_cpu_us", "us", "", None),
)


def median_of(rounds, key):
    return statistics.median(figure[key] for figure in rounds if key in figure)


def print_table(figures, loads, options):
    print(f"shell beside floor: median of {options.rounds} rounds (10 MB: median of 5 in one "
          f"round); load average {min(loads):.2f}-{max(loads):.2f} over the run, "
          f"{os.cpu_count()} cores")
    print(f"{'measure':<33}{'shell':>12}{'floor':>12}{'ratio':>8}  {'goal':<10}result")
    for label, key, unit, goal, met in MEASURES:
        shell, floor = median_of(figures["shell"], key), median_of(figures["floor"], key)
        result = "" if met is None else "pass" if met(shell, floor) else "FAIL"
        print(f"{label:<33}{shell:>9.1f} {unit:<2}{floor:>9.1f} {unit:<2}{shell / floor:>8.2f}"
              f"  {goal:<10}{result}")


if __name__ == "__main__":
    main()
