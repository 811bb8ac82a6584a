"""A page of local origin that makes a tray icon (with a menu and an image) and an event listener
on every load, and reloads itself 50 times. What a page made goes with it:
afterwards the tray holds the shell's icon and the last page's only, the last page could take the
same icon id each time, and a click on its icon reaches that page once."""

import time
import unittest

from rig import LOCAL_PAGE_REPORTER, Rig, wait_for

RELOADS = 50

PAGE = LOCAL_PAGE_REPORTER + """
const count = Number(location.hash.slice(1) || 0);
(async () => {
  const { image, menu, tray, event } = window.velmora;
  const icon = await image.Image.new(new Uint8Array(16 * 16 * 4).fill(120), 16, 16);
  const chooser = await menu.Menu.new({ items: [{ id: 'one', text: 'One' }] });
  // The same id on every load: taken while an older page's icon is still there, it is refused.
  await tray.TrayIcon.new({
    id: 'reloading', icon, menu: chooser, showMenuOnLeftClick: false,
    action: (e) => send('tray', { count, type: e.type, buttonState: e.buttonState }),
  });
  await event.listen('reloading', () => {});
  if (count < %(reloads)d) {
    history.replaceState(null, '', '#' + (count + 1));
    location.reload();
  } else {
    send('last', { count });
  }
})().catch((reason) => send('failed', { count, reason: String(reason) }));
""" % {"reloads": RELOADS}

MIDDLE_BUTTON = 2


class PageReloads(unittest.TestCase):
    def test_what_a_page_made_goes_with_it(self):
        with Rig("page-reloads") as rig:
            rig.start_desktop()
            server = rig.serve(pages={"/checks.js": PAGE})
            shell = rig.start_local_page_shell()
            shell_icon = rig.tray_icon()
            server.wait_for_report("last", timeout=180)
            self.assertEqual([r for r in server.reports if r["event"] == "failed"], [])

            def page_icons():
                return [icon for icon in rig.tray_icons() if icon != shell_icon]
            page_icon = wait_for(lambda: next(iter(page_icons()), None), what="the page's icon")
            # Icons of older pages would still be embedding a moment after the last load.
            time.sleep(1)
            self.assertEqual(page_icons(), [page_icon])
            self.assertIn(shell_icon, rig.tray_icons())

            rig.click(page_icon, MIDDLE_BUTTON)
            server.wait_for_report("tray", where=lambda r: r.get("buttonState") == "Up")
            clicks = [r for r in server.reports if r["event"] == "tray"]
            self.assertEqual([(r["count"], r["type"], r["buttonState"]) for r in clicks],
                             [(RELOADS, "Click", "Down"), (RELOADS, "Click", "Up")])
            self.assertTrue(shell.alive())


if __name__ == "__main__":
    unittest.main()
