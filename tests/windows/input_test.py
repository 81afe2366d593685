"""The Windows seam's input under Wine on Xvfb: the poster sends through the seam's sender, the
recorder window (a second Wine process, in front with the focus) writes down what arrived.

Run by scripts/test-windows, which gives the Wine prefix (WINEPREFIX) and the build folder
(TOVAREK_WINDOWS_BUILD_DIR)."""
import os
import pathlib
import select
import subprocess
import tempfile
import time

import pytest

BUILD = pathlib.Path(os.environ.get("TOVAREK_WINDOWS_BUILD_DIR", "build-windows"))
BIN = BUILD / "bin"
# Generous: a loaded machine starts Wine programs slowly; every wait ends as soon as it holds.
TIMEOUT = 60.0


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


@pytest.fixture(scope="module")
def display():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as answer:
        number = answer.readline().strip()
    assert number, "Xvfb gave no display number"
    yield ":" + number.decode()
    xvfb.terminate()
    xvfb.wait(timeout=10)


class Recorder:
    def __init__(self, path):
        self.path = path
        self.seen = 0

    def lines(self):
        try:
            return [line.split() for line in self.path.read_text().splitlines() if line.strip()]
        except FileNotFoundError:
            return []

    def wait_for(self, done, what):
        """Waits until done(new lines) holds for the lines since the last wait; returns them."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            new = self.lines()[self.seen:]
            if done(new):
                self.seen += len(new)
                return new
            time.sleep(0.05)
        pytest.fail(f"the recorder never showed {what}; it has {self.lines()[self.seen:]}")


class Poster:
    def __init__(self, process):
        self.process = process

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.answer()
        assert answer and not answer.startswith("error"), f"{line!r}: {answer!r}"
        return answer

    def answer(self):
        ready, _, _ = select.select([self.process.stdout], [], [], TIMEOUT)
        assert ready, "the poster did not answer"
        return self.process.stdout.readline().strip()


@pytest.fixture(scope="module")
def wine_pair(display):
    env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    with tempfile.TemporaryDirectory() as folder:
        log = pathlib.Path(folder) / "events.txt"
        recorder_process = subprocess.Popen(["wine", str(BIN / "input_recorder.exe"), windows_path(log)], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        recorder = Recorder(log)
        recorder.wait_for(lambda new: ["ready", "0", "0"] in new, "its window")
        poster_process = subprocess.Popen(["wine", str(BIN / "input_poster.exe")], env=env, stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                          encoding="utf-8")
        poster = Poster(poster_process)
        # Wine starts with the pointer at the screen's centre, inside the recorder's window; a
        # first move makes the window see it there.
        poster.send("move 1 1")
        recorder.wait_for(lambda new: any(line[0] == "move" for line in new), "the pointer")
        try:
            yield poster, recorder
        finally:
            poster_process.stdin.close()
            for process in (poster_process, recorder_process):
                process.kill()
                process.wait(timeout=10)


def where(poster):
    _, x, y = poster.send("where").split()
    return int(x), int(y)


def test_pointer_moves_by_exactly_the_delta(wine_pair):
    poster, recorder = wine_pair
    x, y = where(poster)
    for dx, dy in [(10, -7), (1, 0), (-23, 31), (0, -1)]:
        x, y = x + dx, y + dy
        poster.send(f"move {dx} {dy}")
        recorder.wait_for(lambda new: ["move", str(x), str(y)] in new, f"the pointer at {x},{y}")
    assert where(poster) == (x, y)


def test_left_and_right_clicks(wine_pair):
    poster, recorder = wine_pair
    for button in ("left", "right"):
        poster.send(f"button {button} down")
        poster.send(f"button {button} up")
        new = recorder.wait_for(lambda new: any(line[0] == f"{button}_up" for line in new), f"a {button} click")
        names = [line[0] for line in new if line[0] != "move"]
        assert names == [f"{button}_down", f"{button}_up"]


# Not strict: Wine on Xvfb without a window manager keeps the X focus at PointerRoot, and when the
# pointer's moves change the focus, Wine takes the key state from the X server again, where
# SendInput's keys never were: the held keys are let go under the click at times.
@pytest.mark.xfail(strict=False, reason="Wine resyncs its key state from X when the focus follows the pointer")
def test_modifiers_held_around_a_click_and_let_go_after(wine_pair):
    poster, recorder = wine_pair
    mk_control, mk_shift, alt, windows_key = 0x0008, 0x0004, 1, 2
    let_go = 0
    try:
        for held, expected in [("control shift", (mk_control | mk_shift, 0)), ("option super", (0, alt | windows_key)),
                               ("", (0, 0))]:
            poster.send("move 20 0")  # away from the last click: no double click
            poster.send(f"hold {held}".strip())
            # The click waits until the window has had the keys (the last click's let go, these
            # pressed), as a user's click comes after them.
            pressed = len(held.split())
            recorder.wait_for(lambda new: sum(line[0] == "key_down" for line in new) >= pressed and
                              sum(line[0] == "key_up" for line in new) >= let_go, f"{held!r} pressed")
            let_go = pressed
            poster.send("button left down")
            poster.send("button left up")
            new = recorder.wait_for(lambda new: any(line[0] == "left_up" for line in new), f"a click with {held!r}")
            buttons = [(line[0], int(line[1]), int(line[2])) for line in new if line[0] in ("left_down", "left_up")]
            assert buttons == [("left_down", *expected), ("left_up", *expected)], held
    finally:
        # Whatever happened, nothing stays held, and what the keys' release writes is not left for
        # the next test to read.
        poster.send("hold")
        time.sleep(0.5)
        recorder.seen = len(recorder.lines())


def test_wheel_signs(wine_pair):
    poster, recorder = wine_pair
    # Positive lines scroll down (the wheel towards the user, negative on Windows) and right.
    for command, expected in [("wheel v 1", ["wheel", "-120", "0"]), ("wheel v -2", ["wheel", "240", "0"]),
                              ("wheel h 1", ["hwheel", "120", "0"])]:
        poster.send(command)
        recorder.wait_for(lambda new: expected in new, " ".join(expected))


def key_lines(new):
    return [line for line in new if line[0] in ("key_down", "key_up")]


def test_key_tap_and_a_shortcut_with_ctrl_held(wine_pair):
    poster, recorder = wine_pair
    poster.send("keycode 123")  # left arrow
    new = recorder.wait_for(lambda new: ["key_up", "37", "0"] in new, "the left arrow")
    assert key_lines(new) == [["key_down", "37", "0"], ["key_up", "37", "0"]]
    poster.send("shortcut c command")
    new = recorder.wait_for(lambda new: ["key_up", "17", "0"] in new, "Ctrl released")
    assert key_lines(new) == [["key_down", "17", "1"], ["key_down", "67", "1"], ["key_up", "67", "0"],
                              ["key_up", "17", "0"]]


def test_text_arrives_as_its_utf16_units(wine_pair):
    poster, recorder = wine_pair
    text = "Grüße Привет 世界 👍"
    units = [str(int.from_bytes(text.encode("utf-16-le")[i:i + 2], "little"))
             for i in range(0, len(text.encode("utf-16-le")), 2)]
    poster.send("text " + text)
    new = recorder.wait_for(lambda new: len([l for l in new if l[0] == "char"]) >= len(units), "the text")
    assert [line[1] for line in new if line[0] == "char"] == units


def test_line_break_is_return_and_backspaces(wine_pair):
    poster, recorder = wine_pair
    poster.send("text a\\n")
    new = recorder.wait_for(lambda new: ["key_up", "13", "0"] in new, "Return")
    assert ["key_down", "13", "0"] in new
    poster.send("back 3")
    new = recorder.wait_for(lambda new: len([l for l in new if l[:2] == ["key_up", "8"]]) == 3, "three backspaces")
    assert [line for line in key_lines(new) if line[0] == "key_down"] == [["key_down", "8", "0"]] * 3


def png_size(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_screenshot_is_a_png_of_the_desktop_never_over_a_file(wine_pair, tmp_path):
    poster, _ = wine_pair
    target = tmp_path / "Screenshot 2026-12-17 10-31-05.png"
    poster.send("capture " + windows_path(target))
    assert png_size(target) == (1024, 768)
    before = target.read_bytes()
    poster.process.stdin.write("capture " + windows_path(target) + "\n")
    poster.process.stdin.flush()
    assert poster.answer().startswith("error Could not create")
    assert target.read_bytes() == before


def test_system_actions_are_windows_shortcuts(wine_pair):
    poster, recorder = wine_pair
    # Task View: Win+Tab; app switching back: Alt+Shift+Tab; mute: the keyboard's mute key.
    for action, downs in [("mission_control", ["91", "9"]), ("app_switch_previous", ["18", "16", "9"]),
                          ("volume_mute", ["173"])]:
        poster.send("system " + action)
        new = recorder.wait_for(lambda new: ["key_up", downs[0], "0"] in new, action)
        assert [line[1] for line in key_lines(new) if line[0] == "key_down"] == downs
        assert [line[1] for line in key_lines(new) if line[0] == "key_up"] == list(reversed(downs))
