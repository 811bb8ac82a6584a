"""Window "main" under a real window manager (openbox): the frame it draws is part of the centred
rectangle; a minimised window closed to the tray comes back minimised and is not brought forward;
a window behind another one is brought forward by the tray."""

import unittest

from rig import Rig, wait_for

LEFT = 1
SCREEN = (1920, 1080)


class WindowManager(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("window-manager")
        self.addCleanup(self.rig.close)
        self.rig.start_desktop(*SCREEN, window_manager=True)
        self.server = self.rig.serve()
        self.shell = self.rig.start_shell()
        self.server.wait_for_report("load")
        self.window = self.rig.main_window()
        self.icon = self.rig.tray_icon()
        wait_for(lambda: self.rig.wm_state(self.window) == "normal", what="window main on screen")

    def work_area(self):
        x, y, width, height = self.rig.cardinals(self.rig.x.root, "_NET_WORKAREA")[:4]
        return x, y, width, height

    def click_tray_and_dismiss_menu(self):
        self.rig.click(self.icon, LEFT)
        self.rig.open_menu()
        self.rig.xdotool("key", "Escape")
        wait_for(lambda: not any(self.rig.window_type_is(w, "POPUP_MENU")
                                 for w in self.rig.pop_ups()), what="the menu to close")

    def other_window(self):
        """A second application's window, which takes the focus from window "main"."""
        self.rig.start_program(["xmessage", "-geometry", "+40+40", "another application"])
        window = wait_for(lambda: next(iter(self.rig.x.windows_named("xmessage")), None),
                          what="the other window")
        wait_for(lambda: self.rig.wm_state(window) == "normal", what="the other window on screen")
        self.rig.xdotool("windowactivate", "--sync", window)
        wait_for(lambda: self.rig.has_focus(window), what="the other window to take the focus")
        return window

    def test_the_outer_rectangle_with_the_frame_is_centred_in_the_work_area(self):
        left, right, top, bottom = self.rig.cardinals(self.window, "_NET_FRAME_EXTENTS")
        self.assertGreater(top, 0, "openbox draws a title bar")
        x, y, width, height = self.rig.frame_rectangle(self.window)
        self.assertEqual((width - left - right, height - top - bottom), (1280, 860))
        area_x, area_y, area_width, area_height = self.work_area()
        self.assertEqual((x, y), (area_x + (area_width - width) // 2,
                                  area_y + (area_height - height) // 2))
        self.rig.screenshot("placed")

        # Closed to the tray and shown again, it keeps its place.
        self.rig.x.send_delete_window(self.window)
        wait_for(lambda: self.rig.wm_state(self.window) is None, what="window main to hide")
        self.click_tray_and_dismiss_menu()
        wait_for(lambda: self.rig.wm_state(self.window) == "normal", what="window main again")
        self.assertEqual(self.rig.frame_rectangle(self.window), (x, y, width, height))

    def test_a_minimised_window_closed_to_the_tray_comes_back_minimised(self):
        self.other_window()
        self.rig.xdotool("windowminimize", "--sync", self.window)
        wait_for(lambda: self.rig.wm_state(self.window) == "iconic", what="window main minimised")

        self.rig.x.send_delete_window(self.window)
        wait_for(lambda: self.rig.wm_state(self.window) is None, what="window main to hide")
        self.server.wait_for_report("visibility", where=lambda r: r["visibility"] == "hidden")

        # The tray shows it as it was: minimised, and the focus request is refused.
        self.click_tray_and_dismiss_menu()
        wait_for(lambda: self.rig.wm_state(self.window) == "iconic",
                 what="window main back, minimised")
        self.assertIn("HIDDEN", self.rig.net_wm_state(self.window))
        self.assertFalse(self.rig.has_focus(self.window))
        self.rig.screenshot("back-minimised")

        # Once visible (minimised), a click leaves it so.
        self.click_tray_and_dismiss_menu()
        self.assertEqual(self.rig.wm_state(self.window), "iconic")
        self.assertFalse(self.rig.has_focus(self.window))
        self.assertTrue(self.shell.alive())

    def test_the_tray_brings_a_window_behind_another_one_forward(self):
        self.other_window()
        self.assertFalse(self.rig.has_focus(self.window))
        self.rig.click(self.icon, LEFT)
        wait_for(lambda: self.rig.has_focus(self.window), what="window main to take the focus")
        self.assertEqual(self.rig.wm_state(self.window), "normal")


if __name__ == "__main__":
    unittest.main()
