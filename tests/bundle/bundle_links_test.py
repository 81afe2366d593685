"""scripts/test-macos-bundle: which library references a bundle may hold, judged on otool's listing.

Usage: bundle_links_test.py SCRIPT
A stand-in otool prints a listing of the test's choice for a bundle laid out in a temporary folder.
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv[1]
MINIMUM_FILE = os.path.join(os.path.dirname(SCRIPT), "..", "cmake", "macos_minimum.cmake")


def line(name):
    return f"\t{name} (compatibility version 1.0.0, current version 1.0.0)\n"


class BundleLinks(unittest.TestCase):
    def run_with(self, references, minos="11.0", framework_references=None):
        with tempfile.TemporaryDirectory() as folder:
            app = os.path.join(folder, "Tovarek.app")
            os.makedirs(os.path.join(app, "Contents", "MacOS"))
            open(os.path.join(app, "Contents", "MacOS", "Tovarek"), "w").close()
            listings = {"Tovarek": references}
            if framework_references is not None:
                os.makedirs(os.path.join(app, "Contents", "Frameworks"))
                open(os.path.join(app, "Contents", "Frameworks", "libextra.dylib"), "w").close()
                listings["libextra.dylib"] = framework_references
            for name, refs in listings.items():
                with open(os.path.join(folder, name + ".listing"), "w") as f:
                    f.write(name + ":\n" + "".join(line(r) for r in refs))
            otool = os.path.join(folder, "otool")
            with open(otool, "w") as f:
                f.write('#!/bin/sh\nif [ "$1" = -L ]; then cat "%s/$(basename "$2").listing"; '
                        'else printf "      cmd LC_BUILD_VERSION\\n    minos %s\\n"; fi\n' % (folder, minos))
            os.chmod(otool, stat.S_IRWXU)
            return subprocess.run(["bash", SCRIPT, app], env=dict(os.environ, OTOOL=otool),
                                  capture_output=True, text=True, timeout=60)

    def test_references(self):
        system = ["/usr/lib/libSystem.B.dylib", "/usr/lib/libc++.1.dylib",
                  "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit"]
        cases = [
            ("system only", system, None, 0),
            ("inside the bundle", system + ["@rpath/libglfw.3.dylib", "@executable_path/../Frameworks/libq.dylib"],
             ["@loader_path/libz.dylib", "/usr/lib/libSystem.B.dylib"], 0),
            ("a Homebrew library", system + ["/opt/homebrew/opt/glfw/lib/libglfw.3.dylib"], None, 1),
            ("a build folder", system + ["/Users/me/tovarek/build/libqrencode.4.dylib"], None, 1),
            ("from a bundled library", system, ["/usr/local/lib/libpng16.16.dylib"], 1),
            # The check's stand-ins count only in what link.sh linked, not in a real bundle.
            ("a stand-in path", system + ["/stub/compiler-rt-builtins"], None, 1),
        ]
        for what, refs, framework_refs, status in cases:
            with self.subTest(what):
                result = self.run_with(refs, framework_references=framework_refs)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)

    def test_minimum_must_match_the_build(self):
        with open(MINIMUM_FILE) as f:
            wanted = f.read().split("set(TOVAREK_MACOS_MINIMUM ")[1].split(")")[0]
        self.assertEqual(self.run_with(["/usr/lib/libSystem.B.dylib"], minos=wanted).returncode, 0)
        result = self.run_with(["/usr/lib/libSystem.B.dylib"], minos="14.0")
        self.assertEqual(result.returncode, 1)
        self.assertIn("linked for macOS 14.0", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
