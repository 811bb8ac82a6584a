"""Window "main" is 1280 by 860 logical units times the desktop's scale, centred: at 144 DPI
1920 by 1290 pixels; where GDK itself scales by 2 and the DPI says the same, 2560 by 1720, not
twice that."""

import unittest

from rig import Rig


class Scale(unittest.TestCase):
    def test_window_size_follows_the_desktop_scale(self):
        cases = [
            ("144 DPI", (2880, 1620), 144, {}, (480, 165, 1920, 1290)),
            ("GDK scale 2 at 192 DPI", (3840, 2160), 192, {"GDK_SCALE": "2"},
             (640, 220, 2560, 1720)),
        ]
        for name, screen, dpi, env, expected in cases:
            with self.subTest(name), Rig("scale") as rig:
                rig.start_desktop(*screen, dpi=dpi)
                server = rig.serve()
                rig.start_shell(**env)
                server.wait_for_report("load")
                window = rig.main_window()
                self.assertEqual(rig.x.root_geometry(window), expected)


if __name__ == "__main__":
    unittest.main()
