"""Tovarek.app's Info.plist: written by the bundle's own CMake function and read back with plistlib.

Usage: info_plist_test.py CMAKE SCRIPT [BUNDLE_INFO_PLIST]
Runs `CMAKE -DOUTPUT=... -P SCRIPT` (src/platform/macos/info_plist.cmake) into a temporary folder
and checks the keys that macOS reads; on a Mac the built bundle's copy is checked as well.
"""
import os
import plistlib
import subprocess
import sys
import tempfile
import unittest

CMAKE, SCRIPT = sys.argv[1], sys.argv[2]
BUNDLE_PLIST = sys.argv[3] if len(sys.argv) > 3 else None


def generated_plist():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Info.plist")
        subprocess.run([CMAKE, f"-DOUTPUT={path}", "-P", SCRIPT], check=True, timeout=60)
        with open(path, "rb") as f:
            raw = f.read()
    return raw


class InfoPlist(unittest.TestCase):
    def check(self, raw):
        text = raw.decode("utf-8")
        self.assertNotIn("@", text, "a placeholder was left unreplaced")
        self.assertNotIn("${", text, "a placeholder was left unreplaced")
        info = plistlib.loads(raw, fmt=plistlib.FMT_XML)

        self.assertEqual(info["CFBundleExecutable"], "Tovarek")
        self.assertEqual(info["CFBundleName"], "Tovarek")
        self.assertEqual(info["CFBundlePackageType"], "APPL")
        self.assertEqual(info["CFBundleIconFile"], "Tovarek.icns")
        self.assertTrue(info["CFBundleIdentifier"])
        # macOS 15 asks before the discovery answer reaches the phone, and shows this reason.
        self.assertIn("local network", info["NSLocalNetworkUsageDescription"])
        self.assertIs(info["NSSupportsAutomaticGraphicsSwitching"], True)
        self.assertIs(info["NSHighResolutionCapable"], True)
        # No Apple events are sent to another application, so no purpose string claims any.
        self.assertNotIn("NSAppleEventsUsageDescription", info)
        self.assertEqual(info["LSApplicationCategoryType"], "public.app-category.utilities")
        self.assertIn("Tovarek", info["NSHumanReadableCopyright"])
        # The version the packages carry, from the same line.
        version_file = os.path.join(os.path.dirname(SCRIPT), "..", "..", "..", "cmake", "version.cmake")
        with open(version_file) as f:
            self.assertIn(f"set(TOVAREK_VERSION {info['CFBundleShortVersionString']})", f.read())
        self.assertRegex(info["CFBundleShortVersionString"], r"^\d+\.\d+\.\d+$")
        version = info["LSMinimumSystemVersion"]
        self.assertRegex(version, r"^\d+(\.\d+){0,2}$")
        self.assertGreaterEqual(tuple(int(p) for p in version.split(".")), (11,),
                                "CGPreflightScreenCaptureAccess and Local Network need macOS 11")
        # The deployment target the code is compiled for comes from the same line.
        minimum_file = os.path.join(os.path.dirname(SCRIPT), "..", "..", "..", "cmake", "macos_minimum.cmake")
        with open(minimum_file) as f:
            self.assertIn(f"set(TOVAREK_MACOS_MINIMUM {version})", f.read())

    def test_generated(self):
        self.check(generated_plist())

    @unittest.skipUnless(BUNDLE_PLIST, "no bundle is built on this system")
    def test_bundle_holds_the_same(self):
        with open(BUNDLE_PLIST, "rb") as f:
            bundled = plistlib.loads(f.read())
        self.assertEqual(bundled, plistlib.loads(generated_plist()))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
