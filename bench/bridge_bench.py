"""Bridge throughput side by side with the engine's floor.

    cmake --build --preset dev --target bridge_bench
    VELMORA_WORKBENCH_URL=http://127.0.0.1:<port>/app \
        /usr/bin/python3 bench/bridge_bench.py SHELL FLOOR [--seconds S] [--rounds N]

SHELL is an end-to-end build of the shell (pellamo-seat-e2e); VELMORA_WORKBENCH_URL must be the
address compiled into it, and its port must be free. A Release build of it measures the shell
rather than its debug checks. FLOOR is bench_bridge_floor: one bare web view in the same engine
with an "echo" scheme and an "echo" message handler. Each runs the same page under Xvfb; they take
turns, round after round, and the page reports:

- calls per second, one awaited after the other, of a call the remote page is refused
  ("plugin:window|show") on the request protocol and by posted message, beside the floor's POST
  of the same shape to its echo scheme and its posted message answered by a script; and the
  shell's and the floor's plain GET, which shows the cost of the engine's plumbing alone;
- 10 MB from the shell to the page. The remote page is only ever answered with refusals, but a
  refusal repeats the command, so a 10 MB command brings a 10 MB answer back (10 MB each way);
  the floor posts 10 MB to have them echoed (10 MB each way), and fetches 10 MB (down only).
"""

import argparse
import os
import statistics
import sys
from urllib.parse import urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import rig  # noqa: E402

MEGABYTES = 10 * 1024 * 1024

BENCH_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>bridge bench</title><script>
const SECONDS = %(seconds)s;
const SIZE = %(size)s;
const PART = '%(part)s';
const pageFetch = window.fetch.bind(window);
const inShell = Boolean(window.__VELMORA_BRIDGE__);
const report = (event, data) => pageFetch('/report', {
  method: 'POST', headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify({ event, ...data }) });

// Calls per second of one call awaited after the other, after a short warm-up.
async function rate(call) {
  for (let i = 0; i < 200; i++) await call();
  let count = 0;
  const start = performance.now();
  while (performance.now() - start < SECONDS * 1000) {
    await call();
    count++;
  }
  return count / ((performance.now() - start) / 1000);
}

// The median of five runs, in milliseconds.
async function median(run) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[2];
}

function check(ok, what) {
  if (!ok) throw new Error('unexpected answer: ' + what);
}

const refused = async () => {
  try {
    await window.__VELMORA_BRIDGE__.invoke('plugin:window|show');
  } catch (reason) {
    return check(reason === 'Command plugin:window|show not allowed by ACL', reason);
  }
  check(false, 'success');
};

async function refusedBig(command) {
  try {
    await window.__VELMORA_BRIDGE__.invoke(command);
  } catch (reason) {
    return check(reason.length === command.length + 'Command  not allowed by ACL'.length, 'length');
  }
  check(false, 'success');
}

async function shellRates() {
  const result = {};
  result.request_rate = await rate(refused);
  // The protocol's own refusal of a GET: the shell's shortest round trip, without the bridge.
  result.request_get_rate = await rate(async () => {
    const answer = await fetch('ipc://localhost/x');
    check((await answer.text()) === 'only POST and OPTIONS are allowed', 'get');
  });
  // From here on the page goes by posted messages, as after a failed request.
  window.fetch = () => Promise.reject(new TypeError('benchmark: request protocol off'));
  try { await refused(); } catch (_) {}
  result.posted_rate = await rate(refused);
  return result;
}

async function shellBig() {
  const big = 'x'.repeat(SIZE);
  const result = {};
  result.request_10mb_ms = await median(() => refusedBig(big));
  window.fetch = () => Promise.reject(new TypeError('benchmark: request protocol off'));
  try { await refused(); } catch (_) {}
  result.posted_10mb_ms = await median(() => refusedBig(big));
  return result;
}

let answer = null;
window.floorAnswer = (text) => { const done = answer; answer = null; done(text); };
const posted = (text) => new Promise((done) => {
  answer = done;
  window.webkit.messageHandlers.echo.postMessage(text);
});

async function floorRates() {
  const body = JSON.stringify({});
  const headers = { 'Content-Type': 'application/json', 'X-Callback': '1', 'X-Error': '2' };
  const result = {};
  result.request_rate = await rate(async () => {
    const answer = await fetch('echo://localhost/' + encodeURIComponent('plugin:window|show'),
                               { method: 'POST', body, headers });
    check((await answer.json()) !== undefined, 'echo');
  });
  result.request_get_rate = await rate(async () => {
    const answer = await fetch('echo://localhost/small');
    check(typeof (await answer.json()) === 'string', 'small');
  });
  result.posted_rate = await rate(async () => check((await posted('ping')) === 'ping', 'ping'));
  return result;
}

async function floorBig() {
  const big = 'x'.repeat(SIZE);
  const result = {};
  result.request_10mb_ms = await median(async () => {
    const answer = await fetch('echo://localhost/big', { method: 'POST', body: big });
    check((await answer.text()).length === SIZE, 'size');
  });
  result.request_10mb_get_ms = await median(async () => {
    const answer = await fetch('echo://localhost/bytes?n=' + SIZE);
    check((await answer.arrayBuffer()).byteLength === SIZE, 'size');
  });
  result.posted_10mb_ms = await median(async () => check((await posted(big)).length === SIZE, 'size'));
  return result;
}

const RUNS = { shell: { rates: shellRates, big: shellBig }, floor: { rates: floorRates, big: floorBig } };

window.addEventListener('load', async () => {
  try {
    await report('result', await RUNS[inShell ? 'shell' : 'floor'][PART]());
  } catch (reason) {
    await report('result', { error: String(reason) });
  }
});
</script></head><body>bridge bench</body></html>
"""


def measure(start, part, seconds):
    with rig.Rig("bench-bridge") as desktop:
        desktop.start_desktop()
        page = BENCH_PAGE % {"seconds": seconds, "size": MEGABYTES, "part": part}
        server = desktop.serve(pages={urlsplit(rig.WORKBENCH_URL).path: page})
        start(desktop)
        result = server.wait_for_report("result", timeout=120 + 8 * seconds)
    if "error" in result:
        sys.exit(f"the page failed: {result}")
    return result


def median_of(results, key):
    return statistics.median(result[key] for result in results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell")
    parser.add_argument("floor")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    rig.SHELL = options.shell
    starts = {"shell": lambda desktop: desktop.start_shell(),
              "floor": lambda desktop: desktop._start([options.floor, rig.WORKBENCH_URL])}

    # Shell and floor take turns, so that a change in the machine's load reaches both.
    rates = {"shell": [], "floor": []}
    for _ in range(options.rounds):
        for name, start in starts.items():
            rates[name].append(measure(start, "rates", options.seconds))
    big = {name: measure(start, "big", options.seconds) for name, start in starts.items()}

    def row(label, key):
        shell, floor = median_of(rates["shell"], key), median_of(rates["floor"], key)
        print(f"  {label:<26} shell {shell:7.0f}  floor {floor:7.0f}  ratio {shell / floor:.2f}")

    print(f"bridge calls per second: one awaited after the other, {options.seconds:g} s each,"
          f" median of {options.rounds} rounds")
    row("request protocol", "request_rate")
    row("  (GET, no bridge call)", "request_get_rate")
    row("posted message", "posted_rate")
    print("10 MB to the page, ms, median of 5 (10 MB each way unless said)")
    for label, key in (("request protocol", "request_10mb_ms"), ("posted message", "posted_10mb_ms")):
        print(f"  {label:<26} shell {big['shell'][key]:7.0f}  floor {big['floor'][key]:7.0f}")
    print(f"  {'  (floor, 10 MB down only)':<26} {'':13} floor {big['floor']['request_10mb_get_ms']:7.0f}")
    print("target: request protocol ratio at least 0.80")


if __name__ == "__main__":
    main()
