"""The script bridge as the remote workbench page meets it: refusals on both transports, the
channel-fetch command, a wrong invoke key, the request protocol's own answers, the fall-back to
posted messages, the invoke key kept out of reach, the local-asset protocol seen from a remote
page, and a close that still hides the window when the page may not listen for it.

One shell start serves three pages in turn; each page reports what it saw, then moves on."""

import json
import time
import unittest

from rig import Rig, wait_for

# A key of the right form that the shell never made.
WRONG_KEY = "wRoNgK3y.wRoNgK3y.00"
WRONG_KEY_LINE = "wrong invoke key"

# What every page shares: a report to the page server that no later wrapper of fetch can see,
# and calls turned into plain outcomes.
PRELUDE = """
const bridge = window.__VELMORA_BRIDGE__;
const pageFetch = window.fetch.bind(window);
function report(event, data) {
  return pageFetch('/report', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ event, ...data }),
  });
}
async function outcome(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (reason) {
    return { ok: false, value: reason instanceof Error ? `${reason.name}: ${reason.message}` : reason };
  }
}
function settledWithin(promise, ms) {
  const settled = promise.then(() => 'settled', () => 'settled');
  return Promise.race([settled, new Promise((done) => setTimeout(() => done('pending'), ms))]);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const warnings = [];
const errors = [];
const pageWarn = console.warn.bind(console);
const pageError = console.error.bind(console);
console.warn = (...args) => { warnings.push(args.map(String).join(' ')); pageWarn(...args); };
console.error = (...args) => { errors.push(args.map(String).join(' ')); pageError(...args); };
// The refused calls every page makes, one after the other.
async function refusedCalls() {
  return {
    show: await outcome(bridge.invoke('plugin:window|show')),
    no_such_plugin: await outcome(bridge.invoke('plugin:nosuch|thing')),
    notification: await outcome(Notification.requestPermission()),
    autostart: await outcome(window.velmora.autostart.isEnabled()),
    fetch_without_header: await outcome(bridge.invoke('plugin:__VELMORA_CHANNEL__|fetch', null)),
    fetch_of_a_number: await outcome(bridge.invoke('plugin:__VELMORA_CHANNEL__|fetch', null,
                                                   { headers: { 'Velmora-Channel-Id': '7' } })),
  };
}
"""

REQUEST_PROTOCOL_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Request protocol</title><script>
""" + PRELUDE + """
(async () => {
  const seen = { calls: await refusedCalls() };
  try {
    const answer = await fetch('ipc://localhost/x');
    seen.get = { status: answer.status, text: await answer.text(),
                 content_type: answer.headers.get('Content-Type') };
  } catch (reason) {
    seen.get = { error: String(reason) };
  }
  const wrongKey = fetch('ipc://localhost/' + encodeURIComponent('plugin:window|show'), {
    method: 'POST', body: '{}',
    headers: { 'Content-Type': 'application/json', 'Velmora-Callback': '1',
               'Velmora-Error': '2', 'Velmora-Invoke-Key': '""" + WRONG_KEY + """' },
  });
  seen.wrong_key = await settledWithin(wrongKey, 3000);
  try {
    const answer = await fetch('velmora://localhost/');
    seen.asset = { status: answer.status, text: await answer.text() };
  } catch (reason) {
    seen.asset = { error: String(reason) };
  }
  try {
    const answer = await fetch('velmora://localhost/', { mode: 'no-cors' });
    seen.opaque_asset = { type: answer.type, status: answer.status };
  } catch (reason) {
    seen.opaque_asset = { error: String(reason) };
  }
  seen.warnings = warnings;
  await report('request-protocol', seen);
  location.href = '/app/fallback';
})();
</script></head><body>request protocol</body></html>
"""

# The page replaces fetch before its first call: the bridge keeps the engine's own fetch, so its
# calls still go by the request protocol and the replacement never sees them or the key.
FALLBACK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Fall-back</title><script>
""" + PRELUDE + """
const bridgeRequests = [];
window.fetch = (url, init) => {
  bridgeRequests.push({ url: String(url), headers: new Headers((init && init.headers) || {}) });
  return Promise.reject(new TypeError('refused by the page'));
};

(async () => {
  const seen = { calls: await refusedCalls() };
  seen.bridge_requests = bridgeRequests.map((request) => request.url);
  seen.warnings = warnings.slice();

  // A posted message with a wrong key: no callback may ever run.
  let answered = false;
  const callback = bridge.transformCallback(() => { answered = true; }, true);
  const error = bridge.transformCallback(() => { answered = true; }, true);
  window.ipc.postMessage(JSON.stringify({
    cmd: 'plugin:window|show', callback, error, payload: {}, options: { headers: {} },
    __VELMORA_INVOKE_KEY__: '""" + WRONG_KEY + """',
  }));
  await sleep(2000);
  seen.posted_wrong_key_answered = answered;

  // A key the page's own fetch caught, as character codes so that no report holds it.
  const key = bridgeRequests.length ? bridgeRequests[0].headers.get('Velmora-Invoke-Key') : null;
  seen.key_codes = key ? Array.from(key, (c) => c.charCodeAt(0)) : null;
  seen.internals = Reflect.ownKeys(bridge).map(String);
  seen.errors = errors;
  await report('fallback', seen);
  location.href = '/app/blocked';
})();
</script></head><body>fall-back</body></html>
"""

# Here the engine blocks the request itself: the page's policy allows no connection but its own.
BLOCKED_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Blocked</title>
<meta http-equiv="Content-Security-Policy" content="connect-src 'self'"><script>
""" + PRELUDE + """
document.addEventListener('visibilitychange', async () => {
  if (document.visibilityState === 'hidden') {
    await report('hidden', { show: await outcome(bridge.invoke('plugin:window|show')) });
  }
});
(async () => {
  const seen = { calls: await refusedCalls() };
  seen.warnings = warnings.slice();
  seen.listen = await outcome(bridge.invoke('plugin:event|listen', {
    event: 'velmora://close-requested', target: { kind: 'Any' },
    handler: bridge.transformCallback(() => report('close-requested')),
  }));
  await report('blocked', seen);
})();
</script></head><body>blocked</body></html>
"""

PAGES = {"/app": REQUEST_PROTOCOL_PAGE, "/app/fallback": FALLBACK_PAGE, "/app/blocked": BLOCKED_PAGE}

EXPECTED_CALLS = {
    "show": "Command plugin:window|show not allowed by ACL",
    "no_such_plugin": "Command plugin:nosuch|thing not allowed by ACL",
    "notification": "Command plugin:notification|request_permission not allowed by ACL",
    "autostart": "Command plugin:autostart|is_enabled not allowed by ACL",
    "fetch_without_header": "missing channel id header",
    "fetch_of_a_number": "data not found",
}


class BridgeFromTheRemotePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = Rig("bridge")
        cls.addClassCleanup(cls.rig.close)
        cls.rig.start_desktop()
        cls.server = cls.rig.serve(pages=PAGES)
        cls.shell = cls.rig.start_shell()
        cls.window = cls.rig.main_window()
        cls.request_protocol = cls.server.wait_for_report("request-protocol", timeout=60)
        # The first page is done, the second not yet started: only its own wrong key is in.
        cls.wrong_key_lines_after_first_page = cls.wrong_key_lines()
        cls.fallback = cls.server.wait_for_report("fallback", timeout=60)
        cls.blocked = cls.server.wait_for_report("blocked", timeout=60)

        # Window "main" closed while the page tried to listen for it.
        cls.rig.x.send_delete_window(cls.window)
        wait_for(lambda: not cls.rig.x.is_viewable(cls.window), what="window main to hide")
        cls.hidden = cls.server.wait_for_report("hidden")
        time.sleep(1.5)
        cls.still_hidden = not cls.rig.x.is_viewable(cls.window)
        cls.alive = cls.shell.alive()

    @classmethod
    def wrong_key_lines(cls):
        return [line for line in cls.shell.stderr().splitlines() if WRONG_KEY_LINE in line]

    def assert_refusals(self, calls):
        for name, text in EXPECTED_CALLS.items():
            with self.subTest(call=name):
                self.assertEqual(calls[name], {"ok": False, "value": text})

    def test_the_remote_page_is_refused_on_the_request_protocol(self):
        self.assert_refusals(self.request_protocol["calls"])
        self.assertEqual(self.request_protocol["warnings"], [])

    def test_a_page_that_replaces_fetch_does_not_see_the_bridges_requests(self):
        self.assert_refusals(self.fallback["calls"])
        self.assertEqual(self.fallback["bridge_requests"], [])
        self.assertEqual(self.fallback["warnings"], [])
        self.assertEqual(self.fallback["errors"], [])

    def test_a_request_the_engine_blocks_sends_this_and_every_later_call_by_posted_message(self):
        # The page's policy blocks the request protocol: the first call warns once and every
        # call goes on by posted message with the same answers.
        self.assert_refusals(self.blocked["calls"])
        self.assertEqual(len(self.blocked["warnings"]), 1, self.blocked["warnings"])
        self.assertIn("plugin:window|show", self.blocked["warnings"][0])

    def test_a_wrong_key_gets_no_answer_and_one_line_without_either_key(self):
        self.assertEqual(self.request_protocol["wrong_key"], "pending")
        self.assertFalse(self.fallback["posted_wrong_key_answered"])
        # One line for the request of the first page, one for the message of the second; the
        # line is a fixed text, so it holds neither key.
        self.assertEqual(len(self.wrong_key_lines_after_first_page), 1)
        self.assertEqual(len(self.wrong_key_lines()), 2, self.shell.stderr())
        for line in self.wrong_key_lines():
            self.assertEqual(line.strip(), "bridge: a call with a wrong invoke key was dropped")

    def test_a_get_is_refused_with_405_and_readable_across_origins(self):
        answer = self.request_protocol["get"]
        # The remote page reads the answer at all only because it allows every origin.
        self.assertEqual(answer["status"], 405, answer)
        self.assertEqual(answer["text"], "only POST and OPTIONS are allowed")
        self.assertEqual(answer["content_type"], "text/plain")

    def test_the_local_page_is_not_readable_from_the_remote_page(self):
        # The asset protocol allows only the local origin, so the engine hides the answer; the
        # scheme itself is reachable, as an opaque answer shows.
        self.assertEqual(self.request_protocol["asset"], {"error": "TypeError: Load failed"})
        self.assertEqual(self.request_protocol["opaque_asset"], {"type": "opaque", "status": 0})

    def test_the_invoke_key_is_in_no_page_global_and_nothing_is_printed(self):
        # The bridge keeps the engine's fetch and JSON, so a page that replaces them learns nothing.
        self.assertIsNone(self.fallback["key_codes"])
        self.assertEqual(self.shell.stdout(), "")
        self.assertNotIn(WRONG_KEY, self.shell.stderr())
        self.assertNotIn(WRONG_KEY, json.dumps(self.server.reports, ensure_ascii=False))

    def test_close_hides_the_window_though_the_page_may_not_listen_for_it(self):
        self.assertEqual(self.blocked["listen"],
                         {"ok": False, "value": "Command plugin:event|listen not allowed by ACL"})
        self.assertEqual(self.hidden["show"], {"ok": False, "value": EXPECTED_CALLS["show"]})
        self.assertTrue(self.still_hidden)
        self.assertTrue(self.alive)
        self.assertFalse([r for r in self.server.reports if r.get("event") == "close-requested"])


if __name__ == "__main__":
    unittest.main()
