"""A web view data folder that cannot be created ends start-up with 101 before any tray icon."""

import os
import unittest

from rig import Rig


class SetupFailure(unittest.TestCase):
    def test_unwritable_data_folder(self):
        with Rig("setup-failure") as rig:
            rig.start_desktop()
            rig.serve()
            # A file where the data folder's parent must go defeats every user, root included.
            blocked = os.path.join(rig.root, "not-a-folder")
            with open(blocked, "w") as stream:
                stream.write("in the way\n")
            shell = rig.start_shell(XDG_DATA_HOME=os.path.join(blocked, "share"))
            self.assertEqual(shell.wait(), 101)
            stderr = shell.stderr()
            self.assertIn("\nFailed to setup app: failed to create the web view data folder ", stderr)
            self.assertIn("Not a directory (os error 20)", stderr)
            self.assertEqual(rig.tray_icons(), [])


if __name__ == "__main__":
    unittest.main()
