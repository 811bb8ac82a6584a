"""Bridge throughput of the shell and of the engine's floor, for bench/run_all.py.

The floor is bench_bridge_floor: one bare web view in the same engine whose routes do the shell's
share of the work (see there). Shell and floor run the same page script, and it reports:

- calls per second, one awaited after the other and with 64 in flight, of the call the remote
  page is refused ("plugin:window|show"): on the request protocol beside a POST with the shell's
  headers to the floor's echo scheme, which answers with the shell's answer headers; by posted
  message beside the floor's posted echo answered by a new script naming the call's id; and, as
  a reference, the engine's script-message reply;
- 10 MB in a body: a refused command with a 10 MB payload beside the floor taking the same body
  and answering a refusal; a 10 MB answer to a page of local origin (a path normalised, 10 MB
  each way) beside the floor echoing the same bytes.

Around every counted run the page reports a mark, and the CPU time of the program's own process
("ui") and of its web process ("web") is read at each.
"""

import os
import sys
import threading
from urllib.parse import urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import rig  # noqa: E402

MEGABYTES = 10 * 1024 * 1024
IN_FLIGHT = 64

BENCH_SCRIPT = """
const SECONDS = %(seconds)s;
const SIZE = %(size)s;
const PART = '%(part)s';
const IN_FLIGHT = %(in_flight)s;
const COMMAND = 'plugin:window|show';
const REFUSAL = 'Command plugin:window|show not allowed by ACL';
const reportTo = new URL(document.currentScript.src).origin + '/report';
const pageFetch = window.fetch.bind(window);
const bridge = window.__VELMORA_BRIDGE__;
// A simple request, so that a page of another origin needs no preflight.
const report = (event, data) => pageFetch(reportTo, {
  method: 'POST', mode: 'no-cors', body: JSON.stringify({ event, ...data }) });
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

function check(ok, what) {
  if (!ok) throw new Error('unexpected answer: ' + what);
}

// Calls per second of `call`, `lanes` at a time, after a warm-up; the marks around the counted
// calls let the harness read the processes' CPU time.
async function rate(name, call, lanes) {
  for (let i = 0; i < 200; i++) await call();
  await report('mark', { name });
  await pause(200);
  let count = 0;
  const start = performance.now();
  const end = start + SECONDS * 1000;
  const lane = async () => {
    while (performance.now() < end) {
      await call();
      count++;
    }
  };
  await Promise.all(Array.from({ length: lanes }, lane));
  const seconds = (performance.now() - start) / 1000;
  await report('mark', { name: name + '/end' });
  await pause(200);
  return { [name + '_rate']: count / seconds, [name + '_calls']: count };
}

async function rates(prefix, call) {
  return { ...await rate(prefix + '_seq', call, 1), ...await rate(prefix + '_64', call, IN_FLIGHT) };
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

async function refused(payload) {
  try {
    await bridge.invoke(COMMAND, payload);
  } catch (reason) {
    return check(reason === REFUSAL, reason);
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

// The floor's page does what the bridge's page side must: the shell's request headers out, its
// answer header and content type read back.
let nextId = 1;
async function floorRequest(path, body) {
  const callback = nextId++;
  const error = nextId++;
  const answer = await fetch('echo://localhost/' + path, {
    method: 'POST', body, headers: {
      'Content-Type': 'application/json', 'Velmora-Callback': `${callback}`,
      'Velmora-Error': `${error}`, 'Velmora-Invoke-Key': 'k'.repeat(20) } });
  const ok = answer.headers.get('Velmora-Response') === 'ok';
  const type = (answer.headers.get('Content-Type') || '').split(',')[0];
  return [ok, await (type === 'application/json' ? answer.json() : answer.arrayBuffer())];
}

const floorRefused = async (payload) => {
  const [ok, data] = await floorRequest(encodeURIComponent(COMMAND), JSON.stringify(payload));
  check(!ok && data === REFUSAL, data);
};

// The shell's posted envelope, answered by a script naming its id.
const waiting = new Map();
window.floorAnswer = (id, data) => {
  const done = waiting.get(id);
  waiting.delete(id);
  done(data);
};
const envelope = (callback) => JSON.stringify({
  cmd: COMMAND, callback, error: callback + 1, options: { customProtocolIpcBlocked: true },
  payload: {}, __VELMORA_INVOKE_KEY__: 'k'.repeat(20) });
const floorPosted = () => new Promise((done) => {
  const id = nextId;
  nextId += 2;
  waiting.set(id, done);
  window.webkit.messageHandlers.echo.postMessage(envelope(id));
}).then((data) => check(data === REFUSAL, data));
const floorReply = async () => {
  const id = nextId;
  nextId += 2;
  check(await window.webkit.messageHandlers.reply.postMessage(envelope(id)) === REFUSAL, 'reply');
};

async function shellRates() {
  const result = await rates('request', () => refused());
  await requestProtocolOff();
  return { ...result, ...await rates('posted', () => refused()) };
}

async function floorRates() {
  return { ...await rates('request', () => floorRefused({})),
           ...await rates('posted', floorPosted), ...await rates('reply', floorReply) };
}

const big = () => 'x'.repeat(SIZE);

async function shellBig() {
  const payload = { data: big() };
  return { refused_10mb_ms: await median(() => refused(payload)) };
}

async function floorBig() {
  const payload = { data: big() };
  return { refused_10mb_ms: await median(() => floorRefused(payload)) };
}

async function shellLocal() {
  const path = big();
  return { answer_10mb_ms: await median(async () => {
    check((await bridge.invoke('plugin:path|normalize', { path })).length === SIZE, 'size');
  }) };
}

async function floorLocal() {
  const body = JSON.stringify({ path: big() });
  return { answer_10mb_ms: await median(async () => {
    const [ok, data] = await floorRequest('echo', body);
    check(ok && data.path.length === SIZE, 'size');
  }) };
}

const RUNS = {
  shell: { rates: shellRates, big: shellBig, local: shellLocal },
  floor: { rates: floorRates, big: floorBig, local: floorLocal },
};

window.addEventListener('load', async () => {
  try {
    await report('result', await RUNS[bridge ? 'shell' : 'floor'][PART]());
  } catch (reason) {
    await report('result', { error: String(reason) });
  }
});
"""

# The remote page loads the script from its own server; the local page of the local-page shell
# loads it as "/checks.js" from the same server.
BENCH_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>bridge bench</title>
<script src="/bench.js"></script></head><body>bridge bench</body></html>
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


class MarkWatcher:
    """Reads the program's CPU time as soon as the page reports a mark (the page pauses after
    each, so the reading falls outside the counted calls)."""

    def __init__(self, server, pid):
        self.readings = {}
        self._server, self._pid = server, pid
        self._stop = False
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        seen = 0
        with self._server._lock:
            while not self._stop:
                marks = [r for r in self._server.reports if r.get("event") == "mark"]
                for mark in marks[seen:]:
                    self.readings[mark["name"]] = cpu_seconds(self._pid)
                seen = len(marks)
                self._server._lock.wait(0.5)

    def close(self):
        with self._server._lock:
            self._stop = True
            self._server._lock.notify_all()
        self._thread.join()

    def cpu_per_call_us(self, name, calls):
        before, after = self.readings[name], self.readings[name + "/end"]
        return {f"{name}_{kind}_cpu_us": (after[kind] - before[kind]) * 1e6 / calls
                for kind in before}


def bridge_figures(server, start, part, seconds):
    """The page's report of `part` ("rates", "big" or "local") in the program that `start`
    starts; the rates come with the CPU time per call of the program's process and its web
    process."""
    script = BENCH_SCRIPT % {"seconds": seconds, "size": MEGABYTES, "part": part,
                             "in_flight": IN_FLIGHT}
    server.pages[urlsplit(server.url).path] = BENCH_PAGE
    server.pages["/bench.js"] = server.pages["/checks.js"] = script
    server.reports.clear()
    process = start()
    watcher = MarkWatcher(server, process.pid)
    try:
        result = server.wait_for_report("result", timeout=120 + 20 * seconds)
    finally:
        watcher.close()
        rig.Rig._end(process)
    if "error" in result:
        sys.exit(f"the page failed in the {part} part: {result}")
    for name in [key[:-len("_calls")] for key in result if key.endswith("_calls")]:
        result.update(watcher.cpu_per_call_us(name, result[name + "_calls"]))
    return result
