#!/usr/bin/env python3
"""The shell beside the engine's floor, measured in one run and printed as one table.

    cmake --preset release -B build/bench -DVELMORA_BUILD_TESTS=ON \\
        -DVELMORA_E2E_WORKBENCH_URL=http://127.0.0.1:<port>/app
    cmake --build build/bench --target bench      (or: python3 bench/run_all.py build/bench)

BUILD_DIR holds a build of the end-to-end shells (pellamo-seat-e2e, and pellamo-seat-e2e-local
for the answer to a page of local origin; Release, so that the shell and not its debug checks is
measured) and of the two floors, velmora-floor (a bare WebKitGTK window) and bench_bridge_floor (a
bare web view whose echo scheme and message handlers do the shell's share of each route). The
loopback address compiled into the shells is read from the build's cache; its port must be free.

Shell and floor take turns under one Xvfb desktop (tray host and session bus), round after
round, each first in every other round, so that a change in the machine's load reaches both;
every figure is the median over the rounds, every goal is judged on those medians, and the load
average is printed beside the table. The CPU columns give, per call, the CPU time of the
program's own process and of its web process.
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
    parser.add_argument("--seconds", type=float, default=2.0, help="per rate measurement")
    options = parser.parse_args()
    # The rig reads the address when it is imported.
    os.environ["VELMORA_WORKBENCH_URL"] = compiled_url(options.build)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
    import rig
    figures = {"shell": [], "floor": []}
    loads = []
    with rig.Rig("bench") as desktop:
        desktop.start_desktop()
        server = desktop.serve()
        for round_number in range(options.rounds):
            loads.append(os.getloadavg()[0])
            # Each goes first in every other round, so neither always meets a cold disk cache
            # or a quieter machine.
            order = ("floor", "shell") if round_number % 2 == 0 else ("shell", "floor")
            for name in order:
                figures[name].append(measure(options.build, name, desktop, server,
                                             f"{name}-{round_number}", options.seconds))
        loads.append(os.getloadavg()[0])
    print_table(figures, loads, options.rounds)


def measure(build, name, desktop, server, home, seconds):
    """Every figure of one round of the shell ("shell") or of its floors ("floor")."""
    import rig
    from bridge_bench import bridge_figures
    from startup import startup_and_memory

    shells = {part: os.path.join(build, "src", "pellamo-seat-e2e") for part in ("rates", "big")}
    shells["local"] = os.path.join(build, "tests", "e2e", "pellamo-seat-e2e-local")
    if name == "shell":
        startup_program = [shells["rates"]]
        start = lambda part: desktop.start_shell(executable=shells[part]).popen  # noqa: E731
    else:
        startup_program = [os.path.join(build, "bench", "velmora-floor"), rig.WORKBENCH_URL]
        bridge_floor = [os.path.join(build, "bench", "bench_bridge_floor"), rig.WORKBENCH_URL]
        start = lambda part: desktop._start(bridge_floor, stdout=subprocess.DEVNULL,  # noqa: E731
                                            stderr=subprocess.DEVNULL)
    startup, memory = startup_and_memory(desktop, server, startup_program,
                                         os.path.join(desktop.root, home))
    figure = {"startup_ms": startup * 1000, "pss_mb": memory / 1024}
    for part in ("rates", "big", "local"):
        figure.update(bridge_figures(server, lambda: start(part), part, seconds))
    return figure


# Goals compare shell and floor of the same round, so that a change of the machine's load
# between rounds does not count: a share of the floor's figure, or MB above it.
AT_LEAST, AT_MOST, MB_ABOVE = ">=", "<=", "+"

# (label, shell's figure key, floor's figure key, unit, goal (kind, bound) or None, figure name
# of the CPU columns)
MEASURES = (
    ("start-up to first request", "startup_ms", "startup_ms", "ms", (AT_MOST, 1.05), None),
    ("idle memory (PSS, tree)", "pss_mb", "pss_mb", "MB", (MB_ABOVE, 5), None),
    ("request protocol, sequential", "request_seq_rate", "request_seq_rate", "/s",
     (AT_LEAST, 0.9), "request_seq"),
    ("request protocol, 64 in flight", "request_64_rate", "request_64_rate", "/s",
     (AT_LEAST, 0.9), "request_64"),
    ("posted messages, sequential", "posted_seq_rate", "posted_seq_rate", "/s", (AT_LEAST, 0.9),
     "posted_seq"),
    ("posted messages, 64 in flight", "posted_64_rate", "posted_64_rate", "/s", (AT_LEAST, 0.9),
     "posted_64"),
    ("10 MB payload, refused command", "refused_10mb_ms", "refused_10mb_ms", "ms",
     (AT_MOST, 1.2), None),
    ("10 MB answer to a local page", "answer_10mb_ms", "answer_10mb_ms", "ms", (AT_MOST, 1.2),
     None),
    # The engine's script-message reply, which the shell's posted answers may not use, beside
    # the shell's posted path: a reference, not a goal.
    ("ref: posted vs script reply, seq", "posted_seq_rate", "reply_seq_rate", "/s", None,
     "reply_seq"),
    ("ref: posted vs script reply, 64", "posted_64_rate", "reply_64_rate", "/s", None,
     "reply_64"),
)


def median_of(rounds, key):
    values = [figure[key] for figure in rounds if key in figure]
    return statistics.median(values) if values else float("nan")


def paired_median(figures, shell_key, floor_key, compare):
    """The median over the rounds of `compare`(shell, floor) within each round."""
    return statistics.median(compare(shell[shell_key], floor[floor_key])
                             for shell, floor in zip(figures["shell"], figures["floor"]))


def judged(figures, shell_key, floor_key, goal):
    """(ratio text, goal text, PASS/FAIL or "") of one row."""
    ratio = paired_median(figures, shell_key, floor_key, lambda s, f: s / f)
    if goal is None:
        return f"{ratio:>7.2f}", "", ""
    kind, bound = goal
    if kind == MB_ABOVE:
        above = paired_median(figures, shell_key, floor_key, lambda s, f: s - f)
        return f"{above:>+6.1f}M", f"<= +{bound} MB", "PASS" if above <= bound else "FAIL"
    met = ratio >= bound if kind == AT_LEAST else ratio <= bound
    return f"{ratio:>7.2f}", f"{kind} {bound}x", "PASS" if met else "FAIL"


def cpu_text(rounds, name):
    """CPU time per call of the program's process / its web process, in microseconds."""
    if name is None:
        return ""
    ui, web = (median_of(rounds, f"{name}_{kind}_cpu_us") for kind in ("ui", "web"))
    return f"{ui:6.1f} /{web:6.1f}"


def print_table(figures, loads, rounds):
    print(f"shell beside floor over {rounds} alternating rounds: figures are medians, ratios and "
          f"goals the median of each round's shell against its floor (10 MB: median of 5 calls "
          f"a round); load average {min(loads):.2f}-{max(loads):.2f} over the run (median "
          f"{statistics.median(loads):.2f}), {os.cpu_count()} cores")
    print(f"{'measure':<34}{'shell':>12}{'floor':>12}{'ratio':>7}  {'goal':<10}{'result':<7}"
          f"{'CPU us/call ui/web: shell':>27}{'floor':>16}")
    for label, shell_key, floor_key, unit, goal, cpu in MEASURES:
        shell = median_of(figures["shell"], shell_key)
        floor = median_of(figures["floor"], floor_key)
        ratio, goal_text, result = judged(figures, shell_key, floor_key, goal)
        shell_cpu = cpu_text(figures["shell"], cpu if goal else shell_key[:-len("_rate")])
        print(f"{label:<34}{shell:>9.1f} {unit:<2}{floor:>9.1f} {unit:<2}{ratio}"
              f"  {goal_text:<10}{result:<7}{shell_cpu:>27}{cpu_text(figures['floor'], cpu):>16}")


if __name__ == "__main__":
    main()
