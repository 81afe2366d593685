"""Shared by the helper tests: an X client that records the keys it receives, and small
waits and probes for the private X server."""
import json
import os
import subprocess
import tempfile
from pathlib import Path

from conftest import BUILD_DIR, wait_for

RECORDER = BUILD_DIR / "tests" / "x_key_recorder"
SHIFT_MASK, CONTROL_MASK, MOD1_MASK = 1, 4, 8
MODIFIER_KEYS = {"Shift_L", "Control_L", "Alt_L"}


def settle(predicate, timeout=15):
    """Waits until predicate holds or time is up; the assertion that follows shows what arrived."""
    try:
        wait_for(predicate, timeout)
    except AssertionError:
        pass


def helper_env(display, **extra):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if display:
        env["DISPLAY"] = display
    env["LANG"] = "C.UTF-8"
    env.update(extra)
    return env


class Recorder:
    """x_key_recorder with its output in a file: one JSON object per key press."""

    def __init__(self, display):
        self.out = tempfile.NamedTemporaryFile(prefix="tovarek-keys-", suffix=".jsonl", delete=False)
        self.process = subprocess.Popen([str(RECORDER)], env=helper_env(display), stdout=self.out,
                                        stderr=subprocess.DEVNULL)
        wait_for(lambda: self.process.poll() is not None or self._lines()[:1] == ["ready"],
                 what="the recorder to hold the focus")
        assert self.process.poll() is None, "x_key_recorder exited"

    def _lines(self):
        return Path(self.out.name).read_text(encoding="utf-8").splitlines()

    def presses(self):
        return [json.loads(line) for line in self._lines() if line.startswith("{")]

    def keys(self):
        """Presses of keys other than the modifiers."""
        return [p for p in self.presses() if p["key"] not in MODIFIER_KEYS]

    def wait_keys(self, count):
        return wait_for(lambda: len(self.keys()) >= count and self.keys(), what=f"{count} key presses")

    def text(self):
        return "".join(p["text"] for p in self.presses())

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)
        self.out.close()
        os.unlink(self.out.name)


def root_size(display):
    """The root window's width and height as text, read with xdotool."""
    return subprocess.run(["xdotool", "getdisplaygeometry"], env=helper_env(display),
                          capture_output=True, text=True, check=True, timeout=10).stdout.split()


def png_info(path, pixel=None):
    """ImageMagick's reading of a file: format, width, height and optionally one pixel."""
    fmt = "%m %w %h" + (f" %[pixel:p{{{pixel[0]},{pixel[1]}}}]" if pixel else "")
    result = subprocess.run(["convert", str(path), "-format", fmt, "info:"],
                            capture_output=True, text=True, timeout=30)
    return result.stdout.split() if result.returncode == 0 else None


class XtermCat:
    """A real xterm running `cat > file`, holding the focus: what it is typed lands in the file."""

    def __init__(self, display, folder):
        self.display = display
        self.out = Path(folder) / "typed.txt"
        ready = Path(folder) / "ready"
        self.process = subprocess.Popen(
            ["xterm", "-geometry", "80x10+0+0", "-e", "sh", "-c", f': > "{ready}"; exec cat > "{self.out}"'],
            env=helper_env(display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(ready.exists, what="xterm to start cat")
            window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid)],
                                    env=helper_env(display), capture_output=True, text=True,
                                    timeout=10).stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=helper_env(display),
                           check=True, timeout=10)
        except Exception:
            self.stop()
            raise

    def text(self):
        return self.out.read_text(encoding="utf-8") if self.out.exists() else ""

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)


def keymap(display):
    """The server's keymap as xmodmap prints it."""
    return subprocess.run(["xmodmap", "-pke"], env=helper_env(display), capture_output=True,
                          text=True, check=True, timeout=10).stdout


def rotated_texts(alphabet, rounds, length=12):
    """rounds distinct lines of characters from alphabet, each ending in a line feed."""
    return [(alphabet[i:] + alphabet[:i])[:length] + "\n" for i in range(rounds)]


CYRILLIC = "абвгдежзийклмнопрстуфхцчшщъыьэюя"
GREEK = "αβγδεζηθικλμνξοπρστυφχψω"
