"""What a window reports through the window seam under a window manager: where its inner area is
and how large, once per change, as the window manager moves and resizes it; and the desktop's
changes of scale and theme."""

import json
import os
import subprocess
import threading
import unittest

from rig import Rig, wait_for

PROBE = os.environ.get("VELMORA_WINDOW_PROBE", "")
LIGHT_96_DPI = {"Net/ThemeName": "Adwaita", "Xft/DPI": 96 * 1024}


class WindowReports(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("window-reports")
        self.addCleanup(self.rig.close)
        self.rig.start_desktop(window_manager=True)
        self.rig.set_xsettings(LIGHT_96_DPI)
        self.probe = self.rig._start([PROBE], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)
        self.reports = []
        threading.Thread(target=self._read, daemon=True).start()
        self.window = wait_for(lambda: next(iter(self.rig.x.windows_named("window probe")), None),
                               what="the probe window")
        wait_for(lambda: self.rig.wm_state(self.window) == "normal", what="the probe on screen")

    def _read(self):
        for line in self.probe.stdout:
            self.reports.append(json.loads(line))

    def last(self, kind):
        found = [report for report in self.reports if report["report"] == kind]
        return found[-1] if found else None

    def wait_for_geometry(self):
        """Waits until the last position and size reported are where the window is on screen."""
        def matches():
            moved, resized = self.last("moved"), self.last("resized")
            x, y, width, height = self.rig.x.root_geometry(self.window)
            return moved and resized and (moved["x"], moved["y"]) == (x, y) \
                and (resized["width"], resized["height"]) == (width, height)
        wait_for(matches, what=f"reports that match the window; got {self.reports}")

    def test_moves_and_resizes_are_reported_once_each(self):
        self.wait_for_geometry()
        self.assertEqual(self.rig.x.root_geometry(self.window)[2:], (400, 300))

        self.rig.xdotool("windowmove", "--sync", self.window, 300, 200)
        self.wait_for_geometry()
        self.rig.xdotool("windowsize", "--sync", self.window, 520, 360)
        self.wait_for_geometry()
        self.assertEqual(self.last("resized"), {"report": "resized", "width": 520, "height": 360})

        for kind in ("moved", "resized"):
            reports = [report for report in self.reports if report["report"] == kind]
            for earlier, later in zip(reports, reports[1:]):
                self.assertNotEqual(earlier, later, f"a {kind} report without a change")

        self.rig.x.send_delete_window(self.window)
        self.assertEqual(self.probe.wait(20), 0)
        self.assertIn({"report": "close"}, self.reports)

    def test_scale_and_theme_changes_are_reported_once_each(self):
        self.wait_for_geometry()
        self.rig.set_xsettings({"Net/ThemeName": "Adwaita", "Xft/DPI": 144 * 1024})
        scale = wait_for(lambda: self.last("scale"), what="a scale report")
        self.assertEqual((scale["scale"], scale["width"], scale["height"]), (1.5, 400, 300))

        self.rig.set_xsettings({"Net/ThemeName": "Adwaita-dark", "Xft/DPI": 144 * 1024})
        self.assertEqual(wait_for(lambda: self.last("theme"), what="a theme report"),
                         {"report": "theme", "dark": True})
        self.rig.set_xsettings(LIGHT_96_DPI)
        wait_for(lambda: self.last("theme")["dark"] is False, what="the light theme again")
        wait_for(lambda: self.last("scale")["scale"] == 1.0, what="the scale back at 1")
        kinds = [report["report"] for report in self.reports]
        self.assertEqual((kinds.count("scale"), kinds.count("theme")), (2, 2), self.reports)


if __name__ == "__main__":
    unittest.main()
