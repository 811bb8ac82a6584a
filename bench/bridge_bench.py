"""Bridge throughput of the shell and of the engine's floor, for bench/run_all.py.

The floor is bench_bridge_floor: one bare web view in the same engine with an "echo" scheme and an
"echo" message handler. Each runs the same page, and the page reports:

- calls per second, one awaited after the other, of a call the remote page is refused
  ("plugin:window|show") on the request protocol and by posted message, beside the floor's POST
  of the same shape to its echo scheme and its posted message answered by a script;
- 10 MB from the shell to the page. The remote page is only ever answered with refusals, but a
  refusal repeats the command, so a 10 MB command brings a 10 MB answer back (10 MB each way);
  the floor posts 10 MB to have them echoed (10 MB each way).
"""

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
const PART = '%(part)s';
const pageFetch = window.fetch.bind(window);
const inShell = Boolean(window.__VELMORA_BRIDGE__);
const report = (event, data) => pageFetch('/report', {
  method: 'POST', headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify({ event, ...data }) });

// [calls per second, calls counted] of one call awaited after the other, after a short warm-up.
// With `mark`, the page says when the counted calls start, so that the processes' CPU time can be
// read around them.
async function rate(call, mark) {
  for (let i = 0; i < 200; i++) await call();
  if (mark) await report('measuring', {});
  let count = 0;
  const start = performance.now();
  while (performance.now() - start < SECONDS * 1000) {
    await call();
    count++;
  }
  return [count / ((performance.now() - start) / 1000), count];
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

// The bridge keeps the engine's own fetch, so only a policy that forbids the request makes it
// fail; the first failed call switches the page to posted messages for good.
async function requestProtocolOff() {
  const policy = document.createElement('meta');
  policy.httpEquiv = 'Content-Security-Policy';
  policy.content = "connect-src 'self'";
  document.head.append(policy);
  try { await refused(); } catch (_) {}
}

async function shellRates() {
  const result = {};
  [result.request_rate] = await rate(refused);
  await requestProtocolOff();
  [result.posted_rate, result.posted_calls] = await rate(refused, true);
  return result;
}

async function shellBig() {
  const big = 'x'.repeat(SIZE);
  const result = {};
  result.request_10mb_ms = await median(() => refusedBig(big));
  await requestProtocolOff();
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
  [result.request_rate] = await rate(async () => {
    const answer = await fetch('echo://localhost/' + encodeURIComponent('plugin:window|show'),
                               { method: 'POST', body, headers });
    check((await answer.json()) !== undefined, 'echo');
  });
  [result.posted_rate, result.posted_calls] =
    await rate(async () => check((await posted('ping')) === 'ping', 'ping'), true);
  return result;
}

async function floorBig() {
  const big = 'x'.repeat(SIZE);
  const result = {};
  result.request_10mb_ms = await median(async () => {
    const answer = await fetch('echo://localhost/big', { method: 'POST', body: big });
    check((await answer.text()).length === SIZE, 'size');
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


def cpu_seconds(pid):
    """CPU time so far of the program's own process ("ui") and of its web processes ("web")."""
    seconds = {"ui": 0.0, "web": 0.0}
    for member in rig.process_tree(pid):
        try:
            with open(f"/proc/{member}/stat") as stat:
                name, fields = stat.read().split("(", 1)[1].rsplit(")", 1)
        except OSError:
            continue
        kind = "ui" if member == pid else "web" if name.startswith("WebKitWebProces") else None
        if kind:
            fields = fields.split()
            seconds[kind] += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return seconds


def bridge_figures(desktop, server, start, part, seconds):
    """The page's report of `part` ("rates" or "big") in the program that `start` starts; the
    rates come with the CPU time per posted call of the program's process and its web process."""
    server.pages[urlsplit(server.url).path] = BENCH_PAGE % {
        "seconds": seconds, "size": MEGABYTES, "part": part}
    server.reports.clear()
    process = start()
    try:
        timeout = 120 + 8 * seconds
        if part == "rates":
            server.wait_for_report("measuring", timeout=timeout)
            before = cpu_seconds(process.pid)
        result = server.wait_for_report("result", timeout=timeout)
        if part == "rates" and "error" not in result:
            after = cpu_seconds(process.pid)
            for kind in after:
                result[f"posted_{kind}_cpu_us"] = (
                    (after[kind] - before[kind]) * 1e6 / result["posted_calls"])
    finally:
        desktop._end(process)
    if "error" in result:
        sys.exit(f"the page failed: {result}")
    return result
