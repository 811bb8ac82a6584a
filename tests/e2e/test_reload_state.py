"""The remote page reloads itself 500 times, and each load does what such a page can: callbacks,
listener registrations, refused calls, answers too large to travel inline (parked in the channel
data store and fetched), a fetch of a number that holds nothing, and a reload while a large answer
is still on its way. Afterwards the shell holds no more page state than after the first load: the
channel data store and the event listeners (counted by the end-to-end shell on SIGUSR2), and the
page's own callback and listener tables, which each load reports."""

import os
import signal
import unittest

from rig import Rig, wait_for

RELOADS = 500
# A command name long enough that its refusal is more than 8191 bytes of JSON.
LONG_NAME_LENGTH = 9000

# The page's policy allows no connection but its own, so the bridge posts its calls and large
# answers reach it through the channel data store.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Reloads</title>
<meta http-equiv="Content-Security-Policy" content="connect-src 'self'"><script>
const bridge = window.__VELMORA_BRIDGE__;
const pageFetch = window.fetch.bind(window);
const count = Number(sessionStorage.getItem('reloads') || 0);
const report = (event, data) => pageFetch('/report', {
  method: 'POST', headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify({ event, count, ...data }),
});
const settle = (promise) => promise.then((value) => value, (reason) => String(reason));
const longCommand = 'plugin:window|' + 'x'.repeat(%(long)d);

async function oneLoad() {
  const seen = {};
  for (let i = 0; i < 2; i++) {
    bridge.transformCallback(() => {}, true);
    seen.listen = await settle(bridge.invoke('plugin:event|listen', {
      event: 'reload-' + i, target: { kind: 'Any' }, handler: bridge.transformCallback(() => {}),
    }));
  }
  seen.show = await settle(bridge.invoke('plugin:window|show'));
  seen.notify = await settle(bridge.invoke('plugin:notification|notify', { options: {} }));
  seen.large = [];
  for (let i = 0; i < 2; i++) {
    seen.large.push((await settle(bridge.invoke(longCommand))).length);
  }
  seen.not_found = await settle(bridge.invoke('plugin:__VELMORA_CHANNEL__|fetch', null,
                                              { headers: { 'Velmora-Channel-Id': '4000000000' } }));
  return seen;
}

function tables() {
  const listeners = window.__internal_unstable_listeners_object_id__ || {};
  return { callbacks: Object.keys(bridge.callbacks).length,
           listeners: Object.values(listeners).reduce((n, t) => n + Object.keys(t).length, 0) };
}

async function waitForGo() {
  while ((await pageFetch('/app/go' + count)).status !== 200) {
    await new Promise((done) => setTimeout(done, 100));
  }
}

(async () => {
  const seen = await oneLoad();
  sessionStorage.setItem('reloads', String(count + 1));
  if (count === 0 || count === %(reloads)d) {
    await report('mark', { seen, tables: tables() });
    await waitForGo();
  }
  if (count < %(reloads)d) {
    // Left in flight: the reload overtakes its answer.
    bridge.invoke(longCommand).catch(() => {});
    location.reload();
  }
})();
</script></head><body>reloads</body></html>
""" % {"long": LONG_NAME_LENGTH, "reloads": RELOADS}


class ReloadTest(unittest.TestCase):
    def test_reloads_leave_no_page_state_behind(self):
        with Rig("reload-state") as rig:
            rig.start_desktop()
            server = rig.serve(pages={"/app": PAGE})
            shell = rig.start_shell()
            first = server.wait_for_report("mark", timeout=60, where=lambda r: r["count"] == 0)
            first_census = census(shell)
            server.pages["/app/go0"] = "go"
            last = server.wait_for_report("mark", timeout=240,
                                          where=lambda r: r["count"] == RELOADS)
            last_census = census(shell)
            self.assertTrue(shell.alive())

        # Each load was refused as the remote page is, and its large answers arrived whole.
        for seen in (first["seen"], last["seen"]):
            self.assertIn("not allowed by ACL", seen["listen"])
            self.assertIn("not allowed by ACL", seen["show"])
            self.assertEqual(len(set(seen["large"])), 1)
            self.assertGreater(seen["large"][0], 8191)
            self.assertIn("data not found", seen["not_found"])
        self.assertEqual(last["tables"], first["tables"])
        self.assertEqual(last_census, first_census)
        self.assertEqual(first_census, {"channel_store": "0", "listeners": "0"})


def census(shell):
    """The shell's census line that this call asked for, as a dictionary of its fields."""
    before = shell.stdout().count("census ")
    os.kill(shell.pid, signal.SIGUSR2)
    lines = wait_for(lambda: [line for line in shell.stdout().splitlines()
                              if line.startswith("census ")][before:], what="the census line")
    return dict(field.split("=") for field in lines[0].split()[1:])


if __name__ == "__main__":
    unittest.main()
