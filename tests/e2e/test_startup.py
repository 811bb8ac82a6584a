"""The shell starts, shows the workbench page in window "main" and lives in the tray."""

import os
import time
import unittest

from rig import IDENTIFIER, MAIN_WINDOW_TITLE, WORKBENCH_URL, Rig, wait_for


class Startup(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("startup")
        self.addCleanup(self.rig.close)
        self.rig.start_desktop()
        self.server = self.rig.serve()

    def test_window_page_and_tray(self):
        # Arguments are not read: these change nothing.
        shell = self.rig.start_shell(args=["--help", "--url=http://127.0.0.1:1/"])
        load = self.server.wait_for_report("load")
        self.assertEqual(load["href"], WORKBENCH_URL)
        self.assertEqual(load["visibility"], "visible")

        window = self.rig.main_window()
        self.assertEqual(self.rig.x.name(window), MAIN_WINDOW_TITLE)
        x, y, width, height = self.rig.x.root_geometry(window)
        # 1280 by 860 at 96 DPI, centred on the 1920 by 1080 screen (no panel reserves space).
        self.assertEqual((width, height), (1280, 860))
        self.assertEqual((x, y), (320, 110))
        self.assertTrue(self.rig.x.is_viewable(window))

        icon = self.rig.tray_icon()
        self.assertEqual(len(self.rig.tray_icons()), 1)
        # The tooltip shows when the pointer rests on the icon.
        self.rig.xdotool("mousemove", "--window", icon, 5, 5)
        wait_for(self.rig.pop_ups, timeout=10, what="the tooltip")
        self.rig.screenshot("window-and-tooltip")

        data_folder = os.path.join(self.rig.data_home, IDENTIFIER)
        self.assertTrue(os.path.isdir(data_folder))
        # The engine keeps its own data there, not in the user's other folders.
        wait_for(lambda: os.listdir(data_folder), what="web data in the data folder")
        self.assertTrue(shell.alive())


if __name__ == "__main__":
    unittest.main()
