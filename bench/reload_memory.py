#!/usr/bin/env python3
"""The shell's memory across page reloads: a page that calls the bridge and reloads itself, 500
times. Prints the PSS of the shell's own process and of its whole tree (web and network
processes included) after the first 50 reloads and after all 500; flat means the state a page
leaves behind (callbacks, listeners, channel data) goes with the page.

    cmake --build build/bench --target pellamo-seat-e2e   (see bench/run_all.py; or the dev build)
    VELMORA_WORKBENCH_URL=http://127.0.0.1:<port>/app \\
        /usr/bin/python3 bench/reload_memory.py build/dev/src/pellamo-seat-e2e
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import rig  # noqa: E402
from startup import pss_kib, pss_kib_of_one  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>reload</title><script>
const bridge = window.__VELMORA_BRIDGE__;
const count = Number(sessionStorage.getItem('reloads') || 0);
const report = (event, data) => fetch('/report', { method: 'POST',
  body: JSON.stringify({ event, ...data }) });
(async () => {
  for (let i = 0; i < 20; i++) {
    bridge.transformCallback(() => {});
    await bridge.invoke('plugin:event|listen', { event: 'x', target: { kind: 'Any' },
      handler: bridge.transformCallback(() => {}) }).catch(() => {});
  }
  sessionStorage.setItem('reloads', String(count + 1));
  if (%(marks)s.includes(count)) {
    await report('mark', { count });
    await new Promise((done) => setTimeout(done, 3000));
  }
  if (count < %(reloads)d) location.reload();
})();
</script></head><body>reload</body></html>"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shell")
    parser.add_argument("--reloads", type=int, default=500)
    options = parser.parse_args()
    marks = [50, options.reloads]
    page = PAGE % {"marks": marks, "reloads": options.reloads}
    rows = []
    with rig.Rig("reload") as desktop:
        desktop.start_desktop()
        server = desktop.serve(pages={"/app": page})
        rig.SHELL = options.shell
        shell = desktop.start_shell()
        for mark in marks:
            server.wait_for_report("mark", timeout=600, where=lambda r, m=mark: r["count"] == m)
            own = pss_kib_of_one(shell.pid)
            rows.append((mark, own / 1024, pss_kib(shell.pid) / 1024))
    print(f"{'reloads':>8}{'shell PSS':>14}{'tree PSS':>14}")
    for mark, own, tree in rows:
        print(f"{mark:>8}{own:>11.1f} MB{tree:>11.1f} MB")
    print(f"growth over {marks[1] - marks[0]} reloads: shell {rows[1][1] - rows[0][1]:+.1f} MB, "
          f"tree {rows[1][2] - rows[0][2]:+.1f} MB")


if __name__ == "__main__":
    main()
