"""Bridge throughput side by side with the engine's floor.

    /usr/bin/python3 bench/bridge_bench.py SHELL FLOOR [--seconds S]

SHELL is the end-to-end build of the shell (build/dev/src/pellamo-seat-e2e), whose compiled-in
workbench address must be free on this machine (VELMORA_WORKBENCH_URL names it); FLOOR is
bench_bridge_floor, one bare web view with an "echo" scheme and an "echo" message handler. Both
run the same page under Xvfb, one after the other, and the page reports:

- bridge calls per second of a call the remote page is refused ("plugin:window|show"), awaited one
  after another, on the request protocol and by posted message; the floor's fetch of its echo
  scheme and its posted message answered by a script;
- 10 MB from the shell to the page: the remote page can only be answered with refusals, and a
  refusal repeats the command, so a 10 MB command brings a 10 MB answer back (10 MB each way);
  the floor fetches 10 MB from its scheme, and posts 10 MB to have them echoed (10 MB each way).
"""

import argparse
import os
import sys
from urllib.parse import urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import rig  # noqa: E402

MEGABYTES = 10 * 1024 * 1024

BENCH_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>bridge bench</title><script>
const SECONDS = %(seconds)s;
const SIZE = %(size)s;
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

async function shell() {
  const big = 'x'.repeat(SIZE);
  const result = {};
  result.request_rate = await rate(refused);
  result.request_10mb_ms = await median(() => refusedBig(big));
  // From here on the page goes by posted messages, as after a failed request.
  window.fetch = () => Promise.reject(new TypeError('benchmark: request protocol off'));
  try { await refused(); } catch (_) {}
  result.posted_rate = await rate(refused);
  result.posted_10mb_ms = await median(() => refusedBig(big));
  return result;
}

let answer = null;
window.floorAnswer = (text) => { const done = answer; answer = null; done(text); };
const posted = (text) => new Promise((done) => {
  answer = done;
  window.webkit.messageHandlers.echo.postMessage(text);
});

async function floor() {
  const body = JSON.stringify({});
  const headers = { 'Content-Type': 'application/json', 'X-Callback': '1', 'X-Error': '2' };
  const echo = async () => {
    const answer = await fetch('echo://localhost/' + encodeURIComponent('plugin:window|show'),
                               { method: 'POST', body, headers });
    check((await answer.json()) !== undefined, 'echo');
  };
  const big = 'x'.repeat(SIZE);
  const result = {};
  result.request_rate = await rate(async () => {
    const answer = await fetch('echo://localhost/small');
    check(typeof (await answer.json()) === 'string', 'small');
  });
  result.request_echo_rate = await rate(echo);
  result.request_10mb_get_ms = await median(async () => {
    const answer = await fetch('echo://localhost/bytes?n=' + SIZE);
    check((await answer.arrayBuffer()).byteLength === SIZE, 'size');
  });
  result.request_10mb_echo_ms = await median(async () => {
    const answer = await fetch('echo://localhost/big', { method: 'POST', body: big });
    check((await answer.text()).length === SIZE, 'size');
  });
  result.posted_rate = await rate(async () => check((await posted('ping')) === 'ping', 'ping'));
  result.posted_10mb_ms = await median(async () => check((await posted(big)).length === SIZE, 'size'));
  return result;
}

window.addEventListener('load', async () => {
  try {
    await report('result', { inShell, ...(inShell ? await shell() : await floor()) });
  } catch (reason) {
    await report('result', { inShell, error: String(reason) });
  }
});
</script></head><body>bridge bench</body></html>
"""


def measure(name, start, seconds):
    with rig.Rig(f"bench-{name}") as desktop:
        desktop.start_desktop()
        server = desktop.serve(pages={urlsplit(rig.WORKBENCH_URL).path: BENCH_PAGE % {
            "seconds": seconds, "size": MEGABYTES}})
        start(desktop)
        return server.wait_for_report("result", timeout=60 + 8 * seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell")
    parser.add_argument("floor")
    parser.add_argument("--seconds", type=float, default=5.0)
    options = parser.parse_args()
    rig.SHELL = options.shell

    shell = measure("shell", lambda desktop: desktop.start_shell(), options.seconds)
    floor = measure("floor", lambda desktop: desktop._start([options.floor, rig.WORKBENCH_URL]),
                    options.seconds)
    for result in (shell, floor):
        if "error" in result:
            sys.exit(f"the page failed: {result}; the other: {shell if result is floor else floor}")

    request, posted = shell["request_rate"], shell["posted_rate"]
    floor_request, floor_posted = floor["request_echo_rate"], floor["posted_rate"]
    print(f"bridge calls per second, {options.seconds:g} s each, one call awaited after the other")
    print(f"  request protocol  shell {request:7.0f}  floor {floor_request:7.0f}"
          f"  ratio {request / floor_request:.2f} (target 0.80)")
    print(f"    (floor GET without body or headers: {floor['request_rate']:.0f})")
    print(f"  posted message    shell {posted:7.0f}  floor {floor_posted:7.0f}"
          f"  ratio {posted / floor_posted:.2f}")
    print("10 MB to the page, ms, median of 5")
    print(f"  request protocol  shell {shell['request_10mb_ms']:7.0f}  floor"
          f" {floor['request_10mb_echo_ms']:7.0f}  (10 MB each way)")
    print(f"    (floor 10 MB down only: {floor['request_10mb_get_ms']:.0f})")
    print(f"  posted message    shell {shell['posted_10mb_ms']:7.0f}  floor"
          f" {floor['posted_10mb_ms']:7.0f}  (10 MB each way)")

if __name__ == "__main__":
    main()
