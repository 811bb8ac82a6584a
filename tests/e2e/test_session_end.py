"""The session ending the shell (SIGTERM) ends it like "退出": clean-up, then exit code 0."""

import signal
import unittest

from rig import Rig, wait_for


class SessionEnd(unittest.TestCase):
    def test_sigterm_exits_with_zero_after_the_clean_up(self):
        with Rig("session-end") as rig:
            rig.start_desktop()
            server = rig.serve()
            shell = rig.start_shell()
            server.wait_for_report("load")
            rig.tray_icon()
            shell.popen.send_signal(signal.SIGTERM)
            self.assertEqual(shell.wait(), 0)
            wait_for(lambda: rig.tray_icons() == [], what="the tray icon to go")


if __name__ == "__main__":
    unittest.main()
