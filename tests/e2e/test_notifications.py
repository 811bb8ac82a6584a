"""The remote workbench page sees the notification permission as granted, but the shell refuses
every notification command it calls: a notification raises no toast and ends as the page's one
unhandled promise rejection.

How the test tells that reading the permission made no bridge call: the bridge keeps the
engine's own fetch, so a page cannot list its calls; but every call a remote page makes is
refused, so a permission settled by a call would have stayed "default", and an
isPermissionGranted() that asked the shell would have rejected instead of answering true.
"""

import unittest
from urllib.parse import urlsplit

from rig import WORKBENCH_URL, Rig

NOTIFY = "plugin:notification|notify"
REQUEST_PERMISSION = "plugin:notification|request_permission"

# Runs the checks in order and reports what it saw once, as the event "checks".
NOTIFICATION_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Notification checks</title>
<script>
const rejections = [];
window.addEventListener('unhandledrejection', (event) => rejections.push(event.reason));

const atStart = Notification.permission;

function pause(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// What the checks saw so far; reported also when one of them throws.
const seen = { atStart };

async function check() {
  seen.atLoad = Notification.permission;

  try {
    Notification.permission = 'denied';
    seen.assignment = { thrown: false };
  } catch (error) {
    seen.assignment = { isError: error instanceof Error, message: error.message };
  }
  seen.afterAssignment = Notification.permission;

  const options = { body: 'b' };
  new Notification('t', options);
  options.body = 'changed';
  options.added = true;
  seen.options = { value: { ...options }, frozen: Object.isFrozen(options) };

  try {
    seen.request = { resolved: await Notification.requestPermission() };
  } catch (reason) {
    seen.request = { rejected: reason };
  }
  seen.afterRequest = Notification.permission;

  const api = window.velmora;
  const descriptor = Object.getOwnPropertyDescriptor(api, 'notification');
  const member = api.notification;
  api.notification = null;
  seen.member = {
    isObject: typeof member === 'object' && member !== null,
    writable: descriptor.writable,
    keptAfterAssignment: api.notification === member,
  };
  seen.granted = await member.isPermissionGranted();

  // The refused notify answers soon; a second rejection would follow just as soon.
  for (let i = 0; i < 200 && rejections.length === 0; i++) {
    await pause(50);
  }
  await pause(500);
  seen.rejections = rejections.map((reason) => ({ type: typeof reason, text: String(reason) }));
}

function report() {
  fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ event: 'checks', ...seen }),
  });
}

window.addEventListener('load', () => {
  check().then(report, (error) => {
    seen.failed = String((error && error.stack) || error);
    report();
  });
});
</script>
</head>
<body><h1>Notification checks</h1></body>
</html>
"""


class RemotePageNotifications(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("notifications")
        self.addCleanup(self.rig.close)
        self.rig.start_desktop()
        self.toasts = self.rig.start_notification_server()
        self.server = self.rig.serve(pages={urlsplit(WORKBENCH_URL).path: NOTIFICATION_PAGE})
        self.shell = self.rig.start_shell()

    def test_permission_is_granted_and_every_command_refused(self):
        seen = self.server.wait_for_report("checks", timeout=60)

        # Granted before the page's first script: a call would have been refused.
        self.assertEqual(seen["atStart"], "granted")
        self.assertEqual(seen.get("atLoad"), "granted")
        self.assertNotIn("failed", seen)

        self.assertEqual(seen["assignment"], {"isError": True, "message": "Readonly property"})
        self.assertEqual(seen["afterAssignment"], "granted")

        # The constructor put the title into the page's own object and froze it.
        self.assertEqual(seen["options"], {"value": {"body": "b", "title": "t"}, "frozen": True})

        self.assertEqual(seen["request"],
                         {"rejected": f"Command {REQUEST_PERMISSION} not allowed by ACL"})
        self.assertEqual(seen["afterRequest"], "granted")

        self.assertEqual(seen["member"], {"isObject": True, "writable": False,
                                          "keptAfterAssignment": True})
        self.assertIs(seen["granted"], True)

        # The notification's call is the one promise that nothing handled.
        self.assertEqual(seen["rejections"],
                         [{"type": "string", "text": f"Command {NOTIFY} not allowed by ACL"}])

        # No toast: the notification server on the shell's bus was never asked to show one.
        self.assertIsNone(self.toasts.wait_for_notification(timeout=1.0))
        # No call went unanswered for a wrong key, and the shell still runs.
        self.assertNotIn("bridge:", self.shell.stderr())
        self.assertTrue(self.shell.alive())


if __name__ == "__main__":
    unittest.main()
