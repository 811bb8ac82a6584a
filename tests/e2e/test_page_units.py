"""Units at a desktop scale other than 1, seen by a page of local origin. A menu that the page pops
up at a logical position lands at that position times the window's scale, one at a physical
position lands there unchanged, and the page's tray icon reports the pointer and its own rectangle
in physical pixels: at 1.5 (144 DPI, GDK counting in pixels) and at 2 (GDK_SCALE=2, where GDK
counts in units of two pixels)."""

import json
import unittest

from rig import LOCAL_PAGE_REPORTER, Rig, wait_for

# [how the page gives the position, the offset expected from the pop-up at Physical(0, 0)]
POP_UPS = [
    ["new dpi.PhysicalPosition(0, 0)", None],
    ["new dpi.LogicalPosition(40, 50)", "logical"],
    ["new dpi.PhysicalPosition(90, 120)", (90, 120)],
    # Far past any screen, but finite: the menu still opens, held to the screen.
    ["new dpi.LogicalPosition(1e300, -1e300)", "anywhere"],
]

PAGE = LOCAL_PAGE_REPORTER + """
// Resolves once the test serves /NAME.js: a script element may load from the test's server.
function gate(name) {
  return new Promise((done) => {
    const poll = () => {
      const script = document.createElement('script');
      script.src = origin + '/' + name + '.js?' + Math.random();
      script.onload = () => done();
      script.onerror = () => setTimeout(poll, 100);
      document.head.appendChild(script);
    };
    poll();
  });
}
(async () => {
  const { image, menu, tray, dpi } = window.velmora;
  // Made once the test knows the shell's own icon.
  await gate('tray');
  await tray.TrayIcon.new({
    id: 'units', icon: await image.Image.new(new Uint8Array(16 * 16 * 4).fill(90), 16, 16),
    action: (event) => send('tray', { type: event.type, buttonState: event.buttonState,
                                      position: event.position, rect: event.rect }),
  });
  send('tray-made', {});
  const chooser = await menu.Menu.new({ items: [{ id: 'one', text: 'One' }] });
  const positions = %(positions)s;
  for (let i = 0; i < positions.length; i++) {
    await gate('step' + i);
    await chooser.popup(new Function('dpi', 'return ' + positions[i])(dpi));
    send('popped', { step: i });
  }
})().catch((reason) => send('failed', { reason: String(reason) }));
""" % {"positions": json.dumps([expression for expression, _ in POP_UPS])}

MIDDLE_BUTTON = 2

CASES = [
    # name, screen, DPI, environment, scale
    ("1.5", (2880, 1620), 144, {}, 1.5),
    ("2", (3840, 2160), 192, {"GDK_SCALE": "2"}, 2),
]


class PageUnits(unittest.TestCase):
    def test_pop_ups_and_tray_reports_in_physical_pixels(self):
        for name, screen, dpi, env, scale in CASES:
            with self.subTest(scale=name), Rig("page-units") as rig:
                rig.start_desktop(*screen, dpi=dpi)
                server = rig.serve(pages={"/checks.js": PAGE})
                shell = rig.start_local_page_shell(**env)
                shell_icon = rig.tray_icon()
                server.pages["/tray.js"] = ""
                server.wait_for_report("tray-made", timeout=60)
                page_icon = wait_for(lambda: next((icon for icon in rig.tray_icons()
                                                   if icon != shell_icon), None),
                                     timeout=60, what="the page's tray icon")
                self.check_tray_report(rig, server, page_icon, scale)
                self.check_pop_ups(rig, server, scale, screen)
                self.assertTrue(shell.alive())
                self.assertNotIn("failed", [r["event"] for r in server.reports])

    def check_tray_report(self, rig, server, icon, scale):
        x, y, width, height = rig.x.root_geometry(icon)
        rig.click(icon, MIDDLE_BUTTON, 7, 9)
        down = server.wait_for_report("tray", where=lambda r: r.get("buttonState") == "Down")
        self.assertEqual(down["position"], {"type": "Physical", "x": x + 7, "y": y + 9})
        rect = down["rect"]
        self.assertEqual(rect["size"], {"type": "Physical", "width": width, "height": height})
        # GDK gives the icon's place in its own units, so at scale 2 an odd pixel rounds down.
        self.assertLess(abs(rect["position"]["x"] - x), scale, rect)
        self.assertLess(abs(rect["position"]["y"] - y), scale, rect)

    def check_pop_ups(self, rig, server, scale, screen):
        screen_width, screen_height = screen
        origin = None
        for step, (expression, expected) in enumerate(POP_UPS):
            server.pages[f"/step{step}.js"] = ""
            server.wait_for_report("popped", timeout=20, where=lambda r: r["step"] == step)
            x, y, width, height = rig.x.root_geometry(rig.open_menu())
            if expected is None:
                origin = (x, y)
            elif expected == "anywhere":
                self.assertTrue(0 <= x <= screen_width - width and 0 <= y <= screen_height - height,
                                (expression, x, y))
            else:
                offset = (40 * scale, 50 * scale) if expected == "logical" else expected
                self.assertEqual((x - origin[0], y - origin[1]), offset, expression)
            rig.xdotool("key", "Escape")
            wait_for(lambda: not [w for w in rig.pop_ups() if rig.window_type_is(w, "POPUP_MENU")],
                     what="the menu to close")


if __name__ == "__main__":
    unittest.main()
