"""The menu and tray seams that pages' menus and tray icons use: a menu of every entry kind pops
up over a window at the asked position and reports the chosen item; a second tray icon embeds
in the tray and pops the same menu up on a right-button release."""

import os
import subprocess
import threading
import unittest

from rig import Rig, wait_for

PROBE = os.environ.get("VELMORA_MENU_TRAY_PROBE", "")


class MenuTraySeam(unittest.TestCase):
    def test_pop_up_over_a_window_and_from_the_tray(self):
        with Rig("menu-tray-seam") as rig:
            rig.start_desktop()
            probe = rig._start([PROBE], env=rig.environment(), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
            lines = []
            threading.Thread(target=lambda: lines.extend(l.strip() for l in probe.stdout),
                             daemon=True).start()

            icon = rig.tray_icon()
            wait_for(lambda: "popped" in lines or any(l.startswith("pop_up failed") for l in lines),
                     what="the pop-up")
            self.assertIn("popped", lines)
            menu = rig.open_menu()
            window = wait_for(lambda: next(iter(rig.x.windows_named("menu probe")), None),
                              what="the probe window")
            wx, wy, _, _ = rig.x.root_geometry(window)
            mx, my, width, height = rig.x.root_geometry(menu)
            # Its top-left corner at (20, 30) in the window, give or take the menu's shadow margin.
            self.assertLessEqual(abs(mx - (wx + 20)), 12, (mx, my, wx, wy))
            self.assertLessEqual(abs(my - (wy + 30)), 12, (mx, my, wx, wy))
            rig.screenshot("pop-up")

            # The first item sits at the top of the menu.
            rig.click(menu, 1, width // 2, 14)
            wait_for(lambda: "chosen 1" in lines, what="the chosen item")
            wait_for(lambda: not rig.pop_ups(), what="the menu to close")

            rig.click(icon, 3)
            wait_for(lambda: "tray click released" in lines, what="the tray report")
            menu = rig.open_menu()
            _, _, width, height = rig.x.root_geometry(menu)
            rig.click(menu, 1, width // 2, 14 + 24)
            wait_for(lambda: "chosen 2" in lines, what="the check item")
            probe.terminate()


if __name__ == "__main__":
    unittest.main()
