"""The window and screen seams under a window manager answer what the X server sees: the client
area and the frame around it, the window's attributes, title and theme, the web view's place in
the window, the monitors, the pointer, and maximising and restoring."""

import json
import os
import queue
import subprocess
import threading
import unittest

from rig import Rig, wait_for

PROBE = os.environ.get("VELMORA_WINDOW_SEAM_PROBE", "")
TITLE = "窗口 probe"


class WindowSeam(unittest.TestCase):
    def setUp(self):
        self.rig = Rig("window-seam")
        self.addCleanup(self.rig.close)
        self.rig.start_display(width=1600, height=900)
        self.rig._start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        wait_for(lambda: self.rig.x.property(self.rig.x.root, "_NET_SUPPORTING_WM_CHECK"),
                 what="the window manager")
        self.probe = self.rig._start([PROBE, os.path.join(self.rig.root, "data")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=lambda: [self.lines.put(json.loads(line))
                                         for line in self.probe.stdout], daemon=True).start()
        self.assertEqual(self.lines.get(timeout=30), {"shown": True})
        self.window = wait_for(lambda: next((w for w in self.rig.x.windows_named(TITLE)
                                             if self.rig.x.is_viewable(w)), None),
                               what="the probe's window")

    def send(self, command):
        self.probe.stdin.write(command + "\n")
        self.probe.stdin.flush()
        return self.lines.get(timeout=20)

    def query_until(self, predicate):
        return wait_for(lambda: (lambda seen: seen if predicate(seen) else None)(self.send("query")),
                        what="the window's state")

    def test_queries_answer_what_the_x_server_sees(self):
        self.rig.xdotool("mousemove", 300, 200)
        # Once the window manager has framed the window, its frame lies around the client area.
        seen = self.query_until(lambda seen: seen["outer"] != seen["inner"])
        self.assertEqual(tuple(seen["inner"]), self.rig.x.root_geometry(self.window))
        self.assertEqual(seen["inner"][2:], [640, 480])
        inner_x, inner_y, inner_width, inner_height = seen["inner"]
        outer_x, outer_y, outer_width, outer_height = seen["outer"]
        self.assertLessEqual(outer_x, inner_x)
        self.assertLess(outer_y, inner_y)
        self.assertGreaterEqual(outer_x + outer_width, inner_x + inner_width)
        self.assertGreaterEqual(outer_y + outer_height, inner_y + inner_height)

        self.assertEqual(seen["title"], TITLE)
        self.assertIn(seen["theme"], ("light", "dark"))
        self.assertEqual(seen["scale"], 1.0)
        self.assertEqual({key: seen[key] for key in ("visible", "decorated", "resizable",
                                                     "closable", "enabled", "maximised",
                                                     "fullscreen", "always_on_top")},
                         {"visible": True, "decorated": True, "resizable": True,
                          "closable": True, "enabled": True, "maximised": False,
                          "fullscreen": False, "always_on_top": False})
        self.assertEqual(seen["web_view"], [0, 0, 640, 480])
        self.assertEqual(len(seen["monitors"]), 1, seen["monitors"])
        monitor = seen["monitors"][0]
        self.assertEqual(monitor["bounds"], [0, 0, 1600, 900])
        self.assertEqual(monitor["scale"], 1.0)
        self.assertEqual(seen["cursor"], [300.0, 200.0])

    def test_maximising_and_restoring(self):
        self.query_until(lambda seen: seen["outer"] != seen["inner"])
        self.assertEqual(self.send("maximise"), {"done": "maximise"})
        # The state arrives first, the window's new size with the next configure, and the web
        # view's with the layout after it.
        seen = self.query_until(lambda seen: seen["maximised"] and seen["inner"][2] > 640 and
                                seen["web_view"][2:] == seen["inner"][2:])
        self.assertGreater(seen["inner"][3], 480)
        self.assertEqual(self.send("unmaximise"), {"done": "unmaximise"})
        self.query_until(lambda seen: not seen["maximised"] and seen["inner"][2:] == [640, 480])


if __name__ == "__main__":
    unittest.main()
