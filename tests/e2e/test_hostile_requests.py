"""The remote page trying to end the shell or swamp it with nothing but page script: requests whose
bodies are every kind a page can make, to the bridge's request protocol and to the local-asset
protocol, from the page and from an opaque frame; a flood of large posted messages without the
run's key; and large requests with a wrong key held open. The shell lives, its own memory stays
near its idle size, its window still hides at once on a close request, and the next ordinary
call is answered."""

import json
import threading
import time
import unittest

from rig import UNREAD, Rig, dropped_calls, log, wait_for, wrong_key_drops

MIB = 1 << 20
# What the shell's own process may grow by while a page floods it.
FLOOD_ALLOWANCE = 64 * MIB
HELD_ALLOWANCE = 16 * MIB
FLOOD_SECONDS = 12
HELD_REQUESTS = 100
HELD_BYTES = 20 * MIB

PRELUDE = """
const bridge = window.__VELMORA_BRIDGE__;
const pageFetch = window.fetch.bind(window);
function report(event, data) {
  return pageFetch('/report', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ event, ...data }),
  });
}
// Yields to the page's event loop without a timer, which a hidden window slows to a crawl.
function yieldNow() {
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = done;
    channel.port2.postMessage(0);
  });
}
async function ordinaryCall() {
  const start = performance.now();
  let value;
  try {
    value = await bridge.invoke('plugin:window|show');
  } catch (reason) {
    value = String(reason);
  }
  return { value, ms: Math.round(performance.now() - start) };
}
"""

# Every kind of body a page can give fetch, sent without a key, with a wrong key, and with every
# bridge header but the key; run in the page and again in an opaque data: frame.
SENDER = r"""
const BODIES = {
  blob: () => new Blob(['{"a":1}'], { type: 'application/json' }),
  file: () => new File(['{"a":1}'], 'a.json', { type: 'application/json' }),
  form_with_blob: () => { const form = new FormData(); form.append('f', new Blob(['x'])); return form; },
  form_of_text: () => { const form = new FormData(); form.append('a', 'b'); return form; },
  search_params: () => new URLSearchParams('a=b&c=d'),
  stream: () => new ReadableStream({ start(c) { c.enqueue(new Uint8Array([123, 125])); c.close(); } }),
  array_buffer: () => new Uint8Array([123, 125]).buffer,
};
const TARGETS = {
  ipc: 'ipc://localhost/' + encodeURIComponent('plugin:window|show'),
  asset: 'velmora://localhost/index.html',
};
const HEADERS = {
  none: {},
  wrong_key: { 'Content-Type': 'application/json', 'Velmora-Callback': '1', 'Velmora-Error': '2',
               'Velmora-Invoke-Key': 'wRoNgK3y.wRoNgK3y.00' },
  no_key: { 'Content-Type': 'application/json', 'Velmora-Callback': '1', 'Velmora-Error': '2' },
};
async function sendEveryBody() {
  const outcomes = {};
  for (const [bodyName, makeBody] of Object.entries(BODIES)) {
    for (const [targetName, target] of Object.entries(TARGETS)) {
      for (const [headersName, headers] of Object.entries(HEADERS)) {
        const name = `${bodyName}/${targetName}/${headersName}`;
        const abort = new AbortController();
        const timer = setTimeout(() => abort.abort(), 3000);
        try {
          const answer = await fetch(target, { method: 'POST', body: makeBody(), headers,
                                               duplex: 'half', signal: abort.signal });
          outcomes[name] = `status ${answer.status}`;
        } catch (reason) {
          outcomes[name] = String(reason.name);
        }
        clearTimeout(timer);
      }
    }
  }
  return outcomes;
}
"""

BODIES_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Bodies</title><script>
""" + PRELUDE + SENDER + """
const FRAME = '<!doctype html><script>' + SENDER_TEXT +
  'sendEveryBody().then((outcomes) => parent.postMessage({ outcomes }, "*"));<' + '/script>';
(async () => {
  const seen = { page: await sendEveryBody(), after_page: await ordinaryCall() };
  const fromFrame = new Promise((done) => window.addEventListener('message', (event) => done(event.data)));
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,' + encodeURIComponent(FRAME);
  document.body.appendChild(frame);
  seen.frame = (await fromFrame).outcomes;
  seen.after_frame = await ordinaryCall();
  await report('bodies', seen);
})();
</script></head><body>bodies</body></html>
""".replace("SENDER_TEXT", json.dumps(SENDER))

# Messages of 1 MiB with a wrong key after the payload, so that finding it means reading them
# whole, and as many without any key, posted as fast as the page can for FLOOD_SECONDS.
FLOOD_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Flood</title><script>
""" + PRELUDE + """
const filler = 'x'.repeat((1 << 20) - 256);
const WITH_WRONG_KEY = JSON.stringify({ cmd: 'plugin:window|show', callback: 1, error: 2,
  payload: filler, options: {}, __VELMORA_INVOKE_KEY__: 'wRoNgK3y.wRoNgK3y.00' });
const WITHOUT_KEY = JSON.stringify({ cmd: 'plugin:window|show', callback: 1, error: 2,
  payload: filler });
(async () => {
  await report('flood-start', {});
  const end = performance.now() + """ + str(FLOOD_SECONDS * 1000) + """;
  let posted = 0;
  while (performance.now() < end) {
    for (let i = 0; i < 4; i += 1) {
      window.ipc.postMessage(posted % 2 ? WITH_WRONG_KEY : WITHOUT_KEY);
      posted += 1;
    }
    await yieldNow();
  }
  await report('flood-end', { posted, megabytes: Math.round(posted * WITH_WRONG_KEY.length / (1 << 20)) });
  await report('after-flood', await ordinaryCall());
})();
</script></head><body>flood</body></html>
"""

# Large requests with a wrong key that the page never gives up on.
HELD_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Held</title><script>
""" + PRELUDE + """
const held = [];
(async () => {
  await report('held-start', {});
  const body = new Uint8Array(""" + str(HELD_BYTES) + """);
  for (let i = 0; i < """ + str(HELD_REQUESTS) + """; i += 1) {
    held.push(fetch('ipc://localhost/' + encodeURIComponent('plugin:window|show'), {
      method: 'POST', body,
      headers: { 'Content-Type': 'application/octet-stream', 'Velmora-Callback': '1',
                 'Velmora-Error': '2', 'Velmora-Invoke-Key': 'wRoNgK3y.wRoNgK3y.00' },
    }).then(() => 'answered', () => 'failed'));
    await yieldNow();
  }
  await report('held-sent', {});
  const settled = await Promise.race([
    Promise.all(held), new Promise((done) => setTimeout(() => done('pending'), 20000))]);
  await report('held-end', { settled, after: await ordinaryCall() });
})();
</script></head><body>held</body></html>
"""

REFUSED = "Command plugin:window|show not allowed by ACL"


BODY_KINDS = ("blob", "file", "form_with_blob", "form_of_text", "search_params", "stream",
              "array_buffer")


def expected_outcome(place, body, target, headers):
    if body == "stream":
        return "NotSupportedError"  # the engine sends no stream bodies
    if target == "asset":
        return "TypeError"  # the answer is for the local origin only
    if place == "page" and headers == "wrong_key":
        return "TypeError"  # never answered: the load fails
    # Without the key header, or from a frame whose origin is "null": refused by the parse,
    # before anything of the body is read.
    return "status 500"


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError(f"no resident size for process {pid}")


# A sanitizer build reserves its shadow memory by the terabyte; no mapping of the shell's own is
# that large.
SHADOW_MAPPING = 1 << 40


def sanitized(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            start, end = (int(part, 16) for part in line.split()[0].split("-"))
            if end - start >= SHADOW_MAPPING:
                return True
    return False


class MemorySampler:
    """Samples a process's resident size every 50 ms until stopped, keeping the largest."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = resident_bytes(pid)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.05):
            try:
                self.peak = max(self.peak, resident_bytes(self.pid))
            except (OSError, AssertionError):
                return

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak


def start_shell_with(name, page):
    rig = Rig(name)
    rig.start_desktop()
    server = rig.serve(pages={"/app": page})
    # The sanitizer's quarantine of freed memory would count as the shell's own.
    shell = rig.start_shell(ASAN_OPTIONS="quarantine_size_mb=16:thread_local_quarantine_size_kb=256")
    return rig, server, shell


def settled_resident_bytes(pid):
    """The resident size once the process has been idle for a moment."""
    time.sleep(2)
    return resident_bytes(pid)


class EveryBodyKind(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig, cls.server, cls.shell = start_shell_with("hostile-bodies", BODIES_PAGE)
        cls.addClassCleanup(cls.rig.close)
        cls.seen = cls.server.wait_for_report("bodies", timeout=120)
        cls.alive = cls.shell.alive()

    def test_the_shell_lives_and_answers_the_next_call(self):
        self.assertTrue(self.alive, self.shell.stderr())
        self.assertEqual(self.seen["after_page"]["value"], REFUSED)
        self.assertEqual(self.seen["after_frame"]["value"], REFUSED)

    def test_every_request_ends_without_its_body_read(self):
        for place in ("page", "frame"):
            outcomes = self.seen[place]
            self.assertEqual(len(outcomes), len(BODY_KINDS) * 2 * 3, outcomes)
            for name, outcome in outcomes.items():
                with self.subTest(place=place, request=name):
                    self.assertEqual(outcome, expected_outcome(place, *name.split("/")))

    def test_the_wrong_keys_are_reported_without_an_answer(self):
        # The page's wrong keys of every body kind the engine sends; the frame's requests are
        # refused for their opaque origin first.
        wait_for(lambda: wrong_key_drops(self.shell.stderr()) == len(BODY_KINDS) - 1,
                 timeout=10, what="the wrong keys to be reported")


class PostedFlood(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig, cls.server, cls.shell = start_shell_with("hostile-flood", FLOOD_PAGE)
        cls.addClassCleanup(cls.rig.close)
        window = cls.rig.main_window()
        cls.server.wait_for_report("flood-start", timeout=60)
        # The page is loaded and flooding: what the shell held before is its idle size.
        cls.idle = resident_bytes(cls.shell.pid)
        sampler = MemorySampler(cls.shell.pid)
        time.sleep(FLOOD_SECONDS / 3)
        asked = time.monotonic()
        cls.rig.x.send_delete_window(window)
        wait_for(lambda: not cls.rig.x.is_viewable(window), timeout=60, interval=0.02,
                 what="window main to hide")
        cls.hide_seconds = time.monotonic() - asked
        cls.flood = cls.server.wait_for_report("flood-end", timeout=FLOOD_SECONDS + 120)
        cls.after = cls.server.wait_for_report("after-flood", timeout=120)
        cls.peak = sampler.stop()
        cls.alive = cls.shell.alive()
        log(f"flood: {cls.flood['megabytes']} MiB posted; shell idle {cls.idle / MIB:.0f} MiB, "
            f"peak {cls.peak / MIB:.0f} MiB; hidden after {cls.hide_seconds:.2f} s; "
            f"next call answered in {cls.after['ms']} ms")

    def test_the_shell_holds_no_backlog(self):
        self.assertTrue(self.alive)
        self.assertGreater(self.flood["megabytes"], 100)
        self.assertLess(self.peak - self.idle, FLOOD_ALLOWANCE,
                        f"idle {self.idle / MIB:.0f} MiB, peak {self.peak / MIB:.0f} MiB")

    def test_the_loop_keeps_up(self):
        # Far from a speed goal: a shell that queues the flood takes tens of seconds for either.
        self.assertLess(self.hide_seconds, 5)
        self.assertEqual(self.after["value"], REFUSED)
        self.assertLess(self.after["ms"], 5000)

    def test_every_dropped_message_is_counted_in_a_line_a_second_at_most(self):
        # Messages beyond what the shell reads in a second are dropped before it reads them;
        # the rest it drops for their keys.
        def counted():
            stderr = self.shell.stderr()
            return wrong_key_drops(stderr) + dropped_calls(stderr, UNREAD)
        wait_for(lambda: counted() == self.flood["posted"], timeout=10,
                 what=f"{self.flood['posted']} dropped messages to be reported")
        self.assertGreater(dropped_calls(self.shell.stderr(), UNREAD), 0)
        lines = [line for line in self.shell.stderr().splitlines() if "dropped" in line]
        self.assertLessEqual(len(lines), 2 * (FLOOD_SECONDS + 20))


class HeldRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig, cls.server, cls.shell = start_shell_with("hostile-held", HELD_PAGE)
        cls.addClassCleanup(cls.rig.close)
        cls.server.wait_for_report("held-start", timeout=60)
        cls.idle = resident_bytes(cls.shell.pid)
        cls.server.wait_for_report("held-sent", timeout=120)
        cls.held = settled_resident_bytes(cls.shell.pid)
        cls.sanitized = sanitized(cls.shell.pid)
        cls.end = cls.server.wait_for_report("held-end", timeout=60)
        cls.alive = cls.shell.alive()
        log(f"held: shell idle {cls.idle / MIB:.0f} MiB, with the requests sent "
            f"{cls.held / MIB:.0f} MiB")

    def test_requests_with_a_wrong_key_hold_nothing_in_the_shell(self):
        self.assertTrue(self.alive)
        if self.sanitized:
            # The engine copies each body into the shell's process once on its way in; a
            # sanitizer keeps tens of MiB of bookkeeping for such copies after they are freed.
            self.skipTest("the shell's resident size includes the sanitizer's own")
        self.assertLess(self.held - self.idle, HELD_ALLOWANCE,
                        f"idle {self.idle / MIB:.0f} MiB, held {self.held / MIB:.0f} MiB")

    def test_they_end_unanswered_and_the_next_call_is_answered(self):
        self.assertEqual(self.end["settled"], ["failed"] * HELD_REQUESTS)
        self.assertEqual(self.end["after"]["value"], REFUSED)


if __name__ == "__main__":
    unittest.main()
