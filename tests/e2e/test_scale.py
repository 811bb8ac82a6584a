"""At 144 DPI window "main" is 1920 by 1290 pixels (1280 by 860 logical), centred."""

import unittest

from rig import Rig


class Scale(unittest.TestCase):
    def test_window_size_follows_the_desktop_dpi(self):
        with Rig("scale") as rig:
            rig.start_desktop(width=2880, height=1620, dpi=144)
            server = rig.serve()
            rig.start_shell()
            server.wait_for_report("load")
            window = rig.main_window()
            self.assertEqual(rig.x.root_geometry(window), (480, 165, 1920, 1290))


if __name__ == "__main__":
    unittest.main()
