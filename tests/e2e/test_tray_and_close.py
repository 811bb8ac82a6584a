"""Closing window "main" hides it and keeps the page; the tray brings it back; "退出" ends the shell."""

import unittest

from rig import NOTES_FIELD, Rig, wait_for

NOTES = "agent notes 42"
LEFT, RIGHT = 1, 3


class TrayAndClose(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("tray-and-close")
        self.addCleanup(self.rig.close)
        self.rig.start_desktop()
        self.server = self.rig.serve()
        self.shell = self.rig.start_shell()
        self.load = self.server.wait_for_report("load")
        self.window = self.rig.main_window()
        self.icon = self.rig.tray_icon()

    def visible(self):
        return self.rig.x.is_viewable(self.window)

    def close_window(self):
        self.rig.x.send_delete_window(self.window)
        wait_for(lambda: not self.visible(), what="window main to hide")

    def dismiss_menu(self):
        self.rig.open_menu()
        self.rig.xdotool("key", "Escape")
        wait_for(lambda: not any(self.rig.window_type_is(w, "POPUP_MENU") for w in self.rig.pop_ups()),
                 what="the menu to close")

    def type_notes(self):
        """Types into the page's notes field; a busy machine may drop the first keys, so it retries."""
        wait_for(lambda: self.visible() and self.rig.has_focus(self.window), what="a focused window")
        for attempt in range(3):
            self.rig.click(self.window, LEFT, *NOTES_FIELD)
            self.rig.xdotool("key", "ctrl+a")
            self.rig.xdotool("type", "--delay", "30", NOTES)
            try:
                return self.server.wait_for_report("input", timeout=10,
                                                   where=lambda r: r["notes"] == NOTES)
            except AssertionError:
                if attempt == 2:
                    self.rig.screenshot("typing-failed")
                    raise

    def test_close_hides_and_the_tray_brings_the_same_page_back(self):
        self.type_notes()

        self.close_window()
        self.server.wait_for_report("visibility", where=lambda r: r["visibility"] == "hidden")
        self.assertTrue(self.shell.alive())
        self.assertEqual(self.rig.tray_icons(), [self.icon])
        self.rig.screenshot("closed")

        # A left click shows the window, brings it forward, and opens the menu on the release.
        self.rig.click(self.icon, LEFT)
        wait_for(self.visible, what="window main to show")
        wait_for(lambda: self.rig.has_focus(self.window), what="window main to take the focus")
        shown = self.server.wait_for_report("visibility", where=lambda r: r["visibility"] == "visible")
        self.assertEqual(shown["notes"], NOTES)
        self.assertEqual(shown["page_id"], self.load["page_id"])  # not reloaded
        self.rig.screenshot("shown-with-menu")
        self.dismiss_menu()

        # Closed again, it hides again; "显示工作台" brings it back.
        self.close_window()
        self.rig.click(self.icon, RIGHT)
        self.rig.choose_menu_item(0)
        wait_for(self.visible, what="window main to show through the menu")
        self.assertTrue(self.shell.alive())

    def test_quit_ends_the_shell_with_zero_and_takes_the_icon_away(self):
        self.rig.click(self.icon, LEFT)
        self.rig.choose_menu_item(1)
        self.assertEqual(self.shell.wait(), 0)
        self.assertEqual(self.rig.tray_icons(), [])
        self.assertNotIn("Failed", self.shell.stderr())


if __name__ == "__main__":
    unittest.main()
