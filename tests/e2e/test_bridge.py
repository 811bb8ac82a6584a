"""The script bridge as the remote workbench page meets it: refusals on both transports, the
channel-fetch command, a wrong invoke key, the request protocol's own answers, the fall-back to
posted messages, the invoke key kept out of reach of a page's replacements, getters and
prototype hooks, a posted message nested far too deep, frames that get no bridge, the
local-asset protocol seen from a remote page, and a close that still hides the window when the
page may not listen for it.

One shell start serves five pages in turn; each page reports what it saw, then moves on."""

import json
import time
import unittest
from urllib.parse import urlsplit

from rig import WORKBENCH_URL, Rig, wait_for, wrong_key_drops

# The frame page under another origin of the same server.
FRAME_ELSEWHERE = f"http://localhost:{urlsplit(WORKBENCH_URL).port}/app/frame"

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
  seen.wrong_key = await settledWithin(wrongKey, 3000) === 'settled' ? await outcome(wrongKey)
                                                                     : 'pending';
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
  location.href = '/app/hostile';
})();
</script></head><body>fall-back</body></html>
"""

# A page that tries to catch the invoke key in everything the bridge might consult after the
# start-up scripts: getters on Object.prototype (the members the engine reads from a request's
# options and headers, an event's options, thenables, toJSON), and replacements of the functions
# of Function, String, Array, Promise, JSON, Object, Headers and events. Every hook notes that it
# ran and whether what it saw carries the key; none may ever see it.
HOSTILE = """
const hooks = { consulted: {}, stolen: [] };
(() => {
  const apply = Reflect.apply;
  const ownKeys = Reflect.ownKeys;
  const ownDescriptor = Reflect.getOwnPropertyDescriptor;
  const includes = String.prototype.includes;
  const lower = String.prototype.toLowerCase;
  const headersHas = Headers.prototype.has;
  const NativeHeaders = Headers;
  const KEY_NAMES = ['velmora-invoke-key', '__velmora_invoke_key__'];
  function keyName(name) {
    return typeof name === 'string' && (apply(lower, name, []) === KEY_NAMES[0] ||
                                         apply(lower, name, []) === KEY_NAMES[1]);
  }
  function carriesKey(value, depth) {
    if (typeof value === 'string') {
      return apply(includes, value, ['__VELMORA_INVOKE_KEY__']) ||
             apply(includes, value, ['Velmora-Invoke-Key']);
    }
    if (value === null || typeof value !== 'object' || depth > 1) {
      return false;
    }
    if (value instanceof NativeHeaders) {
      return apply(headersHas, value, ['Velmora-Invoke-Key']);
    }
    const keys = ownKeys(value);
    for (let i = 0; i < keys.length; i += 1) {
      const descriptor = ownDescriptor(value, keys[i]);
      if (keyName(keys[i]) || (descriptor && 'value' in descriptor &&
                               carriesKey(descriptor.value, depth + 1))) {
        return true;
      }
    }
    return false;
  }
  // No spread and no iteration here: the hooks themselves must not run hooks.
  function note(route, self, args) {
    hooks.consulted[route] = (hooks.consulted[route] || 0) + 1;
    try {
      let seen = carriesKey(self, 0);
      for (let i = 0; args && i < args.length; i += 1) {
        seen = seen || carriesKey(args[i], 0);
      }
      if (seen) {
        hooks.stolen[hooks.stolen.length] = route;
      }
    } catch (_) {}
  }
  const getters = ['signal', 'headers', 'body', 'method', 'mode', 'credentials', 'cache',
                   'redirect', 'referrer', 'referrerPolicy', 'integrity', 'keepalive', 'window',
                   'priority', 'duplex', 'then', 'toJSON', 'detail', 'bubbles', 'cancelable',
                   'composed', Symbol.iterator, Symbol.toPrimitive];
  for (let i = 0; i < getters.length; i += 1) {
    const name = getters[i];
    Object.defineProperty(Object.prototype, name, {
      configurable: true,
      get() { note(`Object.prototype.${String(name)}`, this, null); return undefined; },
    });
  }
  function wrap(holder, name, label) {
    const original = holder[name];
    Object.defineProperty(holder, name, {
      configurable: true, writable: true,
      value: function (...args) {
        note(label, this, args);
        return new.target ? Reflect.construct(original, args) : apply(original, this, args);
      },
    });
  }
  for (const [holder, label, names] of [
    [Function.prototype, 'Function', ['call', 'apply', 'bind', 'toString']],
    [String.prototype, 'String', ['substring', 'slice', 'split', 'concat', 'replace', 'indexOf',
                                  'charCodeAt', 'toString']],
    [Array.prototype, 'Array', ['push', 'map', 'join', 'forEach', 'splice', 'slice', 'concat',
                                Symbol.iterator]],
    [Promise.prototype, 'Promise', ['then', 'catch', 'finally']],
    [JSON, 'JSON', ['stringify', 'parse']],
    [Object, 'Object', ['defineProperty', 'freeze', 'assign', 'entries', 'fromEntries', 'keys']],
    [Headers.prototype, 'Headers', ['append', 'set', 'get', 'has']],
    [EventTarget.prototype, 'EventTarget', ['dispatchEvent', 'addEventListener']],
    [window, 'window', ['fetch', 'encodeURIComponent', 'CustomEvent', 'Request', 'Headers']],
  ]) {
    for (const name of names) {
      wrap(holder, name, `${label}.${String(name)}`);
    }
  }
})();
// The page's own request, through the same hooks: it shows them live.
function ownRequest() {
  return pageFetch('/report', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                body: '{"event":"own request"}' });
}
"""

# The same-origin and the cross-origin frame of the hostile page say what of the bridge they
# were given; they tell the top page by the page's own messages.
FRAME_PAGE = """<!doctype html><meta charset="utf-8"><title>frame</title><script>
let topIpc;
try {
  topIpc = typeof window.top.ipc;
} catch (reason) {
  topIpc = reason.name;
}
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
window.parent.postMessage({
  frame: location.origin, ipc: typeof window.ipc, handler: typeof handler,
  bridge: typeof window.__VELMORA_BRIDGE__, top_ipc: topIpc,
}, '*');
</script>"""

# Far deeper than the shell reads; a few hundred kilobytes of it used to end the shell. It has no
# invoke key, so the shell drops it after one look for the key.
DEEP_MESSAGE_SCRIPT = """
function deepMessage() {
  const depth = 200000;
  return '{"cmd":"plugin:window|show","callback":1,"error":2,"payload":' + '['.repeat(depth) +
         ']'.repeat(depth) + '}';
}
"""

HOSTILE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Hostile</title><script>
""" + PRELUDE + HOSTILE + DEEP_MESSAGE_SCRIPT + """
const frames = [];
window.addEventListener('message', (event) => { frames[frames.length] = event.data; });
(async () => {
  const seen = { calls: await refusedCalls() };
  seen.page_handler = typeof (window.webkit && window.webkit.messageHandlers &&
                              window.webkit.messageHandlers.ipc);
  seen.channel_in_document = document.querySelector('velmora-ipc-channel') !== null;
  for (const source of ['/app/frame', 'FRAME_ELSEWHERE']) {
    const frame = document.createElement('iframe');
    frame.src = source;
    document.body.appendChild(frame);
  }
  const deadline = Date.now() + 10000;
  while (frames.length < 2 && Date.now() < deadline) {
    await sleep(100);
  }
  seen.frames = frames;
  // The hostile message, then a call that must still be answered.
  window.ipc.postMessage(deepMessage());
  seen.after_deep = await outcome(bridge.invoke('plugin:window|show'));
  seen.errors = errors;
  seen.warnings = warnings;
  await ownRequest();
  seen.hooks = hooks;
  await report('hostile', seen);
  location.href = '/app/hostile-posted';
})();
</script></head><body>hostile</body></html>
"""

# The hostile hooks again, with the request protocol blocked, so every call is posted.
HOSTILE_POSTED_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Hostile, posted</title>
<meta http-equiv="Content-Security-Policy" content="connect-src 'self'"><script>
""" + PRELUDE + HOSTILE + """
(async () => {
  const seen = { calls: await refusedCalls() };
  seen.warnings = warnings;
  seen.errors = errors;
  await ownRequest();
  seen.hooks = hooks;
  await report('hostile-posted', seen);
  location.href = '/app/blocked';
})();
</script></head><body>hostile, posted</body></html>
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

PAGES = {"/app": REQUEST_PROTOCOL_PAGE, "/app/fallback": FALLBACK_PAGE,
         "/app/hostile": HOSTILE_PAGE.replace("FRAME_ELSEWHERE", FRAME_ELSEWHERE),
         "/app/frame": FRAME_PAGE, "/app/hostile-posted": HOSTILE_POSTED_PAGE,
         "/app/blocked": BLOCKED_PAGE}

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
        cls.hostile = cls.server.wait_for_report("hostile", timeout=60)
        cls.hostile_posted = cls.server.wait_for_report("hostile-posted", timeout=60)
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
        return [line.strip() for line in cls.shell.stderr().splitlines()
                if WRONG_KEY_LINE in line]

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
        # The request is let go unanswered, so the engine holds nothing of it: the page sees
        # only a failed load.
        self.assertEqual(self.request_protocol["wrong_key"],
                         {"ok": False, "value": "TypeError: Load failed"})
        self.assertFalse(self.fallback["posted_wrong_key_answered"])
        # The request of the first page, the message of the second and the deep message of the
        # third; the lines are fixed texts, so they hold neither key.
        self.assertEqual(self.wrong_key_lines_after_first_page,
                         ["bridge: a call with a wrong invoke key was dropped"])
        self.assertEqual(wrong_key_drops(self.shell.stderr()), 3, self.shell.stderr())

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

    def test_getters_and_replacements_of_the_page_never_see_the_invoke_key(self):
        for report in (self.hostile, self.hostile_posted):
            with self.subTest(page=report["event"]):
                self.assert_refusals(report["calls"])
                hooks = report["hooks"]
                self.assertEqual(hooks["stolen"], [], json.dumps(hooks["stolen"]))
                # The hooks were live: the page's own request and promises ran them.
                for route in ("Object.prototype.signal", "Object.prototype.Symbol(Symbol.iterator)",
                              "Object.prototype.then", "Promise.then"):
                    self.assertIn(route, hooks["consulted"])
        # Only the request protocol's failure, once, on the page whose policy blocks it.
        self.assertEqual(self.hostile["warnings"], [])
        self.assertEqual(len(self.hostile_posted["warnings"]), 1, self.hostile_posted["warnings"])
        self.assertEqual(self.hostile_posted["errors"], [])

    def test_a_message_nested_too_deep_without_a_key_is_dropped_and_the_shell_answers_on(self):
        self.assertEqual(self.hostile["errors"], [])
        self.assertEqual(self.hostile["after_deep"],
                         {"ok": False, "value": EXPECTED_CALLS["show"]})
        self.assertTrue(self.alive)

    def test_only_the_top_frame_gets_the_bridge(self):
        self.assertEqual(self.hostile["page_handler"], "undefined")
        self.assertFalse(self.hostile["channel_in_document"])
        origin = "http://127.0.0.1:" + str(urlsplit(WORKBENCH_URL).port)
        frames = {frame["frame"]: frame for frame in self.hostile["frames"]}
        self.assertEqual(sorted(frames), sorted([origin, FRAME_ELSEWHERE.rsplit("/app", 1)[0]]))
        for name, frame in frames.items():
            with self.subTest(frame=name):
                self.assertEqual(frame["ipc"], "undefined")
                self.assertEqual(frame["handler"], "undefined")
                self.assertEqual(frame["bridge"], "undefined")
        # The same-origin frame is the top page's own: it may reach the top page's objects, as
        # any script of that origin may. The other origin may not.
        self.assertEqual(frames[origin]["top_ipc"], "object")
        self.assertEqual(frames[FRAME_ELSEWHERE.rsplit("/app", 1)[0]]["top_ipc"], "SecurityError")

    def test_close_hides_the_window_though_the_page_may_not_listen_for_it(self):
        self.assertEqual(self.blocked["listen"],
                         {"ok": False, "value": "Command plugin:event|listen not allowed by ACL"})
        self.assertEqual(self.hidden["show"], {"ok": False, "value": EXPECTED_CALLS["show"]})
        self.assertTrue(self.still_hidden)
        self.assertTrue(self.alive)
        self.assertFalse([r for r in self.server.reports if r.get("event") == "close-requested"])


if __name__ == "__main__":
    unittest.main()
