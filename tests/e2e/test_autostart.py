"""The remote workbench page sees the start-at-login API, cannot replace it, and is refused every
one of its calls; the desktop's autostart folders stay untouched."""

import os
import unittest
from urllib.parse import urlsplit

from rig import WORKBENCH_URL, Rig

# Looks at window.velmora.autostart from the inside, tries to replace it, calls each function and
# reports what it saw and how every call ended.
AUTOSTART_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Autostart probe</title></head>
<body>
<script>
function outcome(promise) {
  return promise.then(
    (value) => ({ resolved: value === undefined ? '<undefined>' : value }),
    (reason) => ({ rejected: reason, type: typeof reason }));
}

async function probe() {
  const seen = { event: 'autostart', has_velmora: typeof window.velmora === 'object' };
  const api = window.velmora && window.velmora.autostart;
  seen.members = api ? Object.keys(api).sort().map((key) => key + ':' + typeof api[key]) : null;
  const descriptor = window.velmora && Object.getOwnPropertyDescriptor(window.velmora, 'autostart');
  seen.descriptor = descriptor ? { writable: descriptor.writable,
                                   configurable: descriptor.configurable,
                                   enumerable: descriptor.enumerable } : null;
  const stand_in = { enable: async () => 'replaced', disable: async () => 'replaced',
                     isEnabled: async () => true };
  // Sloppy-mode assignment is dropped without a word, strict-mode assignment throws, and the
  // property can be neither redefined nor deleted.
  window.velmora.autostart = stand_in;
  seen.kept_after_assignment = window.velmora.autostart === api;
  try {
    (function () { 'use strict'; window.velmora.autostart = stand_in; })();
    seen.strict_assignment = 'accepted';
  } catch (error) {
    seen.strict_assignment = error.name;
  }
  try {
    Object.defineProperty(window.velmora, 'autostart', { value: stand_in });
    seen.redefinition = 'accepted';
  } catch (error) {
    seen.redefinition = error.name;
  }
  seen.deleted = delete window.velmora.autostart;
  seen.kept_at_the_end = window.velmora.autostart === api;
  seen.calls = {};
  for (const name of ['enable', 'disable', 'isEnabled']) {
    seen.calls[name] = await outcome(api[name]());
  }
  return seen;
}

function report(body) {
  return fetch('/report', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                            body: JSON.stringify(body) });
}

window.addEventListener('load', () => {
  probe().then(report, (error) => report({ event: 'autostart', failed: String(error) }));
});
</script>
</body></html>
"""


def files_under(folder):
    """Every file and folder below this one, as paths relative to it; nothing when it is missing."""
    found = []
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            found.append(os.path.relpath(os.path.join(root, name), folder))
    return sorted(found)


class Autostart(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("autostart")
        self.addCleanup(self.rig.close)
        self.rig.start_desktop()
        self.server = self.rig.serve(pages={urlsplit(WORKBENCH_URL).path: AUTOSTART_PAGE})

    def test_the_remote_page_is_refused_and_nothing_is_written(self):
        # The shell runs as root here, so a call that got through would write the system entry.
        shell = self.rig.start_shell()
        seen = self.server.wait_for_report("autostart")
        self.assertNotIn("failed", seen)

        self.assertTrue(seen["has_velmora"])
        self.assertEqual(seen["members"], ["disable:function", "enable:function",
                                           "isEnabled:function"])
        self.assertEqual(seen["descriptor"],
                         {"writable": False, "configurable": False, "enumerable": True})
        self.assertTrue(seen["kept_after_assignment"])
        self.assertEqual(seen["strict_assignment"], "TypeError")
        self.assertEqual(seen["redefinition"], "TypeError")
        self.assertFalse(seen["deleted"])
        self.assertTrue(seen["kept_at_the_end"])

        for function, command in (("enable", "enable"), ("disable", "disable"),
                                  ("isEnabled", "is_enabled")):
            with self.subTest(function=function):
                self.assertEqual(seen["calls"][function],
                                 {"rejected": f"Command plugin:autostart|{command} not allowed by ACL",
                                  "type": "string"})

        self.assertEqual(files_under(os.path.join(self.rig.config_home, "autostart")), [])
        self.assertEqual(files_under(self.rig.config_dirs), [])
        self.assertTrue(shell.alive())


if __name__ == "__main__":
    unittest.main()
