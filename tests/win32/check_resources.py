"""Checks the resources of a Windows executable with icoutils' wrestool: icon group 32512 with
the six images of icons/icon.ico, the version block and the manifest.

    check_resources.py EXECUTABLE ICON_FILE
"""

import re
import struct
import subprocess
import sys
import unittest

EXECUTABLE, ICON_FILE = sys.argv[1], sys.argv[2]


def wrestool(*arguments):
    return subprocess.run(["wrestool", *arguments, EXECUTABLE], check=True,
                          capture_output=True).stdout


def version_strings(block):
    """The StringFileInfo texts of a raw VS_VERSIONINFO block."""
    texts = {}

    def walk(offset, end, path):
        while offset < end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            key_start = offset + 6
            key_end = key_start
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[key_start:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            if path and path[-1] != "StringFileInfo" and len(path) == 2:
                raw = block[value_start:value_start + value_length * 2]
                texts[key] = raw.decode("utf-16-le").rstrip("\0")
            elif key in ("StringFileInfo",) or path == ["StringFileInfo"]:
                walk(value_start, offset + length, path + [key])
            offset = (offset + length + 3) & ~3

    root_length, fixed_length, _ = struct.unpack_from("<HHH", block, 0)
    children = (6 + len("VS_VERSION_INFO\0") * 2 + 3) & ~3
    children = (children + fixed_length + 3) & ~3
    walk(children, root_length, [])
    return texts


class Resources(unittest.TestCase):
    def test_icon_group_32512_in_us_english_holds_the_files_six_images(self):
        listing = wrestool("-l").decode()
        self.assertIn("--type=14 --name=32512 --language=1033", listing)
        group = wrestool("-x", "--type=14", "--name=32512", "--raw")
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = []
        for index in range(count):
            width, height, _, _, planes, bits = struct.unpack_from("<BBBBHH", group, 6 + 14 * index)
            sizes.append((width or 256, height or 256, bits))
        self.assertEqual(sizes, [(s, s, 32) for s in (16, 24, 32, 48, 64, 256)])
        # The extracted group is the icon file itself, image for image (and the padding of the
        # last image's resource).
        with open(ICON_FILE, "rb") as file:
            icon = file.read()
        extracted = wrestool("-x", "--type=14", "--name=32512")
        self.assertEqual(extracted[:len(icon)], icon)
        self.assertEqual(extracted[len(icon):].strip(b"\0"), b"")

    def test_version_block(self):
        block = wrestool("-x", "--type=16", "--raw")
        fixed = block.index(struct.pack("<I", 0xFEEF04BD))
        (_, _, file_ms, file_ls, product_ms, product_ls, mask, flags, os, kind,
         subtype) = struct.unpack_from("<11I", block, fixed)
        self.assertEqual((file_ms, file_ls, product_ms, product_ls), (0x00000001, 0, 0x00000001, 0))
        self.assertEqual(flags & mask, 0)
        self.assertEqual((os, kind, subtype), (0x00040004, 1, 0))  # VOS_NT_WINDOWS32, VFT_APP
        self.assertIn("000004B0".encode("utf-16-le"), block)
        translation = block.index("Translation".encode("utf-16-le"))
        self.assertIn(struct.pack("<HH", 0x0000, 0x04B0), block[translation:translation + 32])
        texts = version_strings(block)
        expected = {
            "CompanyName": "tessaly",
            "FileDescription": "Velmora坐席工作台",
            "FileVersion": "0.1.0",
            "ProductName": "Velmora坐席工作台",
            "ProductVersion": "0.1.0",
        }
        for key, value in expected.items():
            self.assertEqual(texts.get(key), value, key)
        self.assertRegex(texts.get("LegalCopyright", ""), r"^Copyright")

    def test_manifest_names_only_common_controls_6_for_any_processor_and_language(self):
        manifest = wrestool("-x", "--type=24", "--name=1", "--raw").decode("utf-8")
        identities = re.findall(r"<assemblyIdentity\b[^>]*>", manifest)
        self.assertEqual(len(identities), 1)
        self.assertEqual(manifest.count("<dependency>"), 1)
        for attribute in ('type="win32"', 'name="Microsoft.Windows.Common-Controls"',
                          'version="6.0.0.0"', 'processorArchitecture="*"', 'language="*"',
                          'publicKeyToken="6595b64144ccf1df"'):
            self.assertIn(attribute, identities[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
