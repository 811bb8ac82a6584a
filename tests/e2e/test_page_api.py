"""The global script API end to end. A page of local origin in window "main" (the local-page
variant of the shell) finds the API's members in place and frozen, replaces the bridge with the
mocks member, and reaches the core plugins through the permission gate. The remote workbench page
(the usual end-to-end variant) is refused every core operation by the gate.
"""

import json
import unittest
from urllib.parse import urlsplit

from rig import WORKBENCH_URL, Rig, wait_for

PRODUCT_NAME = "Velmora坐席工作台"
VERSION = "0.1.0"

# [expression run in the page, the command it sends]
OPERATIONS = [
    ["velmora.app.getName()", "plugin:app|name"],
    ["velmora.app.getVersion()", "plugin:app|version"],
    ["velmora.app.getToolkitVersion()", "plugin:app|toolkit_version"],
    ["velmora.window.getCurrentWindow().isVisible()", "plugin:window|is_visible"],
    ["velmora.window.getCurrentWindow().innerSize()", "plugin:window|inner_size"],
    ["velmora.window.getCurrentWindow().show()", "plugin:window|show"],
    ["velmora.window.getCurrentWindow().setTitle('x')", "plugin:window|set_title"],
    ["velmora.window.getAllWindows()", "plugin:window|get_all_windows"],
    ["velmora.window.cursorPosition()", "plugin:window|cursor_position"],
    ["velmora.webview.getCurrentWebview().size()", "plugin:webview|webview_size"],
    ["velmora.webview.getAllWebviews()", "plugin:webview|get_all_webviews"],
    ["velmora.webviewWindow.getCurrentWebviewWindow().setZoom(2)",
     "plugin:webview|set_webview_zoom"],
    ["velmora.event.listen('order', () => {})", "plugin:event|listen"],
    ["velmora.event.emit('order', 1)", "plugin:event|emit"],
    ["velmora.event.emitTo('main', 'order', 1)", "plugin:event|emit_to"],
    ["velmora.path.join('a', 'b')", "plugin:path|join"],
    ["velmora.path.basename('a/b.txt')", "plugin:path|basename"],
    ["velmora.path.appDataDir()", "plugin:path|resolve_directory"],
    ["velmora.image.Image.new(new Uint8Array(4), 1, 1)", "plugin:image|new"],
    ["new velmora.image.Image(1).size()", "plugin:image|size"],
    ["new velmora.image.Image(1).close()", "plugin:resources|close"],
    ["velmora.menu.Menu.new({})", "plugin:menu|new"],
    ["new velmora.menu.Menu(1, 'm', 'Menu').popup()", "plugin:menu|popup"],
    ["velmora.tray.TrayIcon.new({ id: 't' })", "plugin:tray|new"],
    ["velmora.tray.TrayIcon.getById('t')", "plugin:tray|get_by_id"],
    ["new velmora.menu.Menu(1, 'm', 'Menu').append([])", "plugin:menu|append"],
    ["new velmora.menu.MenuItem(2, 'i', 'MenuItem').setText('x')", "plugin:menu|set_text"],
    ["new velmora.tray.TrayIcon(3, 't').setMenu(null)", "plugin:tray|set_menu"],
]

# Shared by both pages: runs checks(outcome) and reports what it saw as the event "checks".
PAGE_SCRIPT = """
const reportTo = new URL(document.currentScript ? (document.currentScript.src || location.href)
                                                : location.href).origin + '/report';
function report(seen) {
  // A simple request, so that a page of another origin needs no preflight.
  return fetch(reportTo, { method: 'POST', mode: 'no-cors',
                           body: JSON.stringify({ event: 'checks', ...seen }) });
}
async function outcome(promise) {
  try {
    const value = await promise;
    return { value: value === undefined ? null : JSON.parse(JSON.stringify(value)) };
  } catch (reason) {
    return { error: String(reason) };
  }
}
async function run(operations) {
  const outcomes = [];
  for (const [expression] of operations) {
    outcomes.push(await outcome(new Function(`return (${expression});`)()));
  }
  return outcomes;
}
const seen = {};
checks().then(() => report(seen), (error) => {
  seen.failed = String((error && error.stack) || error);
  report(seen);
});
"""

LOCAL_CHECKS = """
async function checks() {
  const api = window.velmora;
  seen.href = location.href;
  seen.members = Object.keys(api);
  seen.descriptors = Object.fromEntries(seen.members.map((name) => {
    const descriptor = Object.getOwnPropertyDescriptor(api, name);
    return [name, { writable: descriptor.writable, configurable: descriptor.configurable,
                    frozen: Object.isFrozen(api[name]) }];
  }));
  seen.replacing = (() => {
    'use strict';
    try {
      api.window = {};
      return 'replaced';
    } catch (error) {
      return error.name;
    }
  })();
  seen.prototypeFrozen = Object.isFrozen(api.window.Window.prototype);

  api.mocks.mockIPC((cmd, args) => ({ mocked: cmd, args }));
  api.mocks.mockWindows('first', 'second');
  seen.mocked = {
    name: await outcome(api.app.getName()),
    show: await outcome(api.window.getCurrentWindow().show()),
    windows: (await api.window.getAllWindows()).map((window) => window.label),
    current: api.window.getCurrentWindow().label,
  };
  api.mocks.clearMocks();
  seen.currentAfterClear = api.window.getCurrentWindow().label;

  seen.name = await outcome(api.app.getName());
  seen.version = await outcome(api.app.getVersion());
  // The allowed table lacks it, so a page of local origin is refused too.
  seen.setTitle = await outcome(api.window.getCurrentWindow().setTitle('x'));

  const current = api.window.getCurrentWindow();
  seen.visible = await outcome(current.isVisible());
  seen.innerSize = await outcome(current.innerSize());
  seen.scaleFactor = await outcome(current.scaleFactor());
  seen.join = await outcome(api.path.join('a', 'b'));
  seen.basename = await outcome(api.path.basename('a/b.txt'));
  try {
    const image = await api.image.Image.new(new Uint8Array(8), 2, 1);
    seen.image = { size: await outcome(image.size()), close: await outcome(image.close()) };
  } catch (reason) {
    seen.image = { made: { error: String(reason) } };
  }

  const submenu = await api.menu.Submenu.new({ text: 'More', items: [{ text: 'Item' }] });
  seen.submenuPopup = await outcome(submenu.popup());
  seen.appListener = await outcome(api.app.addListener('theme', () => {}));

  // An event to everyone, and events to a label that one listener targets.
  const heard = [];
  const stops = [
    await api.event.listen('ping', (event) => heard.push(['page', event.payload])),
    await api.event.listen('ping', (event) => heard.push(['elsewhere', event.payload]),
                           { target: 'elsewhere' }),
  ];
  seen.emitToAnyone = await outcome(api.event.emitTo(undefined, 'ping', 1));
  seen.emitToElsewhere = await outcome(api.event.emitTo('elsewhere', 'ping', 2));
  seen.emitToMain = await outcome(api.event.emitTo('main', 'ping', 3));
  await api.event.emit('ping', 'last');
  await new Promise((resolve) => {
    const waited = setInterval(() => {
      if (heard.some(([, payload]) => payload === 'last')) {
        clearInterval(waited);
        resolve();
      }
    }, 20);
  });
  seen.heard = heard.filter(([, payload]) => payload !== 'last');
  for (const stop of stops) {
    await stop();
  }

  const tray = await api.tray.TrayIcon.new({ id: 'checks' });
  seen.traySetters = {
    visibleLeftOut: await outcome(tray.setVisible()),
    tooltipLeftOut: await outcome(tray.setTooltip()),
    visible: await outcome(tray.setVisible(true)),
  };
  await tray.close();

  const options = { title: 'Checks', body: 'kept' };
  api.notification.sendNotification(options);
  seen.notificationOptions = { frozen: Object.isFrozen(options), keys: Object.keys(options) };
}
"""

REMOTE_CHECKS = """
async function checks() {
  seen.outcomes = await run(OPERATIONS);
}
"""


def page_with(script):
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>API checks</title>"
            f"<script>{script}</script></head><body></body></html>")


class LocalPageApi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = Rig("page-api-local")
        try:
            cls.rig.start_desktop()
            server = cls.rig.serve(pages={"/checks.js": LOCAL_CHECKS + PAGE_SCRIPT})
            cls.shell = cls.rig.start_local_page_shell()
            cls.seen = server.wait_for_report("checks", timeout=60)
        except BaseException:
            cls.rig.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    def test_the_page_is_local_and_its_checks_ran(self):
        self.assertEqual(self.seen["href"], "velmora://localhost/checks.html")
        self.assertNotIn("failed", self.seen)

    def test_the_members_exist_and_cannot_be_replaced(self):
        self.assertEqual(self.seen["members"], [
            "app", "core", "dpi", "event", "image", "menu", "mocks", "path", "tray", "webview",
            "webviewWindow", "window", "autostart", "notification"])
        for name, descriptor in self.seen["descriptors"].items():
            self.assertFalse(descriptor["writable"], name)
            self.assertFalse(descriptor["configurable"], name)
        core = {name: d for name, d in self.seen["descriptors"].items()
                if name not in ("autostart", "notification")}
        self.assertTrue(all(d["frozen"] for d in core.values()), core)
        self.assertEqual(self.seen["replacing"], "TypeError")
        self.assertTrue(self.seen["prototypeFrozen"])

    def test_mocks_replace_the_bridge_until_cleared(self):
        self.assertEqual(self.seen["mocked"], {
            "name": {"value": {"mocked": "plugin:app|name", "args": {}}},
            "show": {"value": None},
            "windows": ["first", "second"],
            "current": "first",
        })
        self.assertEqual(self.seen["currentAfterClear"], "main")

    def test_the_gate_refuses_what_the_allowed_table_lacks(self):
        self.assertEqual(self.seen["setTitle"],
                         {"error": "Command plugin:window|set_title not allowed by ACL"})

    # The gate admits the commands below, and a core plugin answers each of them.
    def test_the_app_member_answers_the_name_and_the_version(self):
        self.assertEqual(self.seen["name"], {"value": PRODUCT_NAME})
        self.assertEqual(self.seen["version"], {"value": VERSION})

    def test_the_current_window_answers_visible_and_its_inner_size(self):
        seen = self.seen
        self.assertEqual(seen["visible"], {"value": True})
        scale = seen["scaleFactor"]["value"]
        self.assertEqual(seen["innerSize"], {"value": {
            "type": "Physical", "width": round(1280 * scale), "height": round(860 * scale)}})

    def test_path_joins_and_takes_base_names_as_the_platform_does(self):
        self.assertEqual(self.seen["join"], {"value": "a/b"})
        self.assertEqual(self.seen["basename"], {"value": "b.txt"})

    def test_an_image_from_rgba_bytes_reports_its_size_and_is_closed(self):
        image = self.seen["image"]
        self.assertEqual(image, {"size": {"value": {"width": 2, "height": 1}},
                                 "close": {"value": None}})

    def test_a_submenu_pops_up_on_its_own(self):
        self.assertEqual(self.seen["submenuPopup"], {"value": None})

    def test_an_app_listener_is_refused_as_the_application_sends_no_events(self):
        self.assertEqual(self.seen["appListener"],
                         {"error": "the application sends no event `theme` on this platform"})

    def test_emit_to_reaches_everyone_or_the_listeners_of_that_label(self):
        for name in ("emitToAnyone", "emitToElsewhere", "emitToMain"):
            self.assertEqual(self.seen[name], {"value": None}, name)
        self.assertEqual(self.seen["heard"],
                         [["page", 1], ["elsewhere", 1], ["elsewhere", 2], ["page", 3]])

    def test_a_tray_setter_given_no_value_sends_none(self):
        self.assertEqual(self.seen["traySetters"], {
            "visibleLeftOut": {"error": "invalid args `visible` for command `set_visible`: "
                                        "command set_visible missing required key visible"},
            "tooltipLeftOut": {"value": None},
            "visible": {"value": None},
        })

    def test_send_notification_leaves_the_callers_options_alone(self):
        self.assertEqual(self.seen["notificationOptions"],
                         {"frozen": False, "keys": ["title", "body"]})


# The page makes a tray icon of its own; its first released click pops a menu up over the window,
# and each report reaches the test as an event of its own.
RESOURCE_CHECKS = """
// Read while the script runs: there is no current script once it awaits.
const reportTo = new URL(document.currentScript.src).origin + '/report';
function send(event, seen) {
  return fetch(reportTo,
               { method: 'POST', mode: 'no-cors', body: JSON.stringify({ event, ...seen }) });
}
(async () => {
  const { image, menu, tray, dpi } = window.velmora;
  const chooser = await menu.Menu.new({
    items: [{ id: 'accept', text: 'Accept' }, { id: 'decline', text: 'Decline' }],
    action: (id) => send('chosen', { id }),
  });
  let poppedUp = false;
  const icon = await image.Image.new(new Uint8Array(16 * 16 * 4).fill(200), 16, 16);
  const made = await tray.TrayIcon.new({
    id: 'page-tray', icon, tooltip: 'Page tray',
    action: async (event) => {
      await send('tray', { type: event.type, id: event.id, button: event.button,
                           buttonState: event.buttonState });
      if (event.type === 'Click' && event.buttonState === 'Up' && !poppedUp) {
        poppedUp = true;
        await chooser.popup(new dpi.LogicalPosition(40, 50));
        send('popped', {});
      }
    },
  });
  await icon.close();
  send('ready', { id: made.id, found: (await tray.TrayIcon.getById('page-tray')).rid === made.rid });
})().catch((reason) => send('ready', { failed: String(reason) }));
"""

LEFT_BUTTON = 1


class LocalPageResources(unittest.TestCase):
    def test_a_page_made_tray_icon_and_menu_report_to_the_page(self):
        with Rig("page-api-resources") as rig:
            rig.start_desktop()
            server = rig.serve(pages={"/checks.js": RESOURCE_CHECKS})
            shell = rig.start_local_page_shell()
            # The shell's own icon embeds at start-up, before the page has run a script.
            shell_icon = rig.tray_icon()
            ready = server.wait_for_report("ready", timeout=60)
            self.assertEqual(ready, {"event": "ready", "id": "page-tray", "found": True})
            page_icon = wait_for(lambda: next((icon for icon in rig.tray_icons()
                                               if icon != shell_icon), None),
                                 what="the page's tray icon")
            window = rig.main_window()
            rig.click(page_icon, LEFT_BUTTON)
            up = server.wait_for_report("tray", where=lambda r: r.get("buttonState") == "Up")
            self.assertEqual(up, {"event": "tray", "type": "Click", "id": "page-tray",
                                  "button": "Left", "buttonState": "Up"})

            server.wait_for_report("popped")
            menu = rig.open_menu()
            wx, wy, _, _ = rig.x.root_geometry(window)
            mx, my, _, _ = rig.x.root_geometry(menu)
            # Top-left corner at (40, 50) in the window, give or take the menu's shadow margin.
            self.assertLessEqual(abs(mx - (wx + 40)), 12, (mx, my, wx, wy))
            self.assertLessEqual(abs(my - (wy + 50)), 12, (mx, my, wx, wy))
            rig.screenshot("page-menu")
            rig.choose_menu_item(1, count=2)
            chosen = server.wait_for_report("chosen")
            self.assertEqual(chosen, {"event": "chosen", "id": "decline"})
            self.assertTrue(shell.alive())


class RemotePageApi(unittest.TestCase):
    def test_every_core_operation_is_refused_by_the_gate(self):
        with Rig("page-api-remote") as rig:
            rig.start_desktop()
            script = f"const OPERATIONS = {json.dumps(OPERATIONS)};" + REMOTE_CHECKS + PAGE_SCRIPT
            server = rig.serve(pages={urlsplit(WORKBENCH_URL).path: page_with(script)})
            shell = rig.start_shell()
            seen = server.wait_for_report("checks", timeout=60)

            self.assertNotIn("failed", seen)
            refusals = [{"error": f"Command {command} not allowed by ACL"}
                        for _, command in OPERATIONS]
            for (expression, _), got, expected in zip(OPERATIONS, seen["outcomes"], refusals):
                self.assertEqual(got, expected, expression)
            self.assertEqual(len(seen["outcomes"]), len(OPERATIONS))
            self.assertTrue(shell.alive())


if __name__ == "__main__":
    unittest.main()
