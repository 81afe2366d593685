"""The agent's window as a user sees it: the real binary under Xvfb, read back with
xdotool, xprop and screenshots (ImageMagick's import)."""
import os
import re
import socket
import subprocess
import tempfile
from collections import Counter
from pathlib import Path

import pytest

from conftest import ARTIFACTS, FAKES, WEBSOCKET_PORT, Xvfb, wait_for, xdotool

PANEL_FILL = (34, 36, 41)
READY = (128, 230, 160)
PREPARING = (244, 206, 120)
NOTICE = (255, 226, 224)
BUTTON_FILL = (60, 60, 60)
HEADER_BOTTOM = 55  # the header row ends above this line of the window
RIGHT_COLUMN = 250  # the grid's second column starts right of this


def find_window(display):
    """The id of the agent's window, once it is mapped."""
    return wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", "^Tovarek$").split(),
                    15, what="the Tovarek window")[0]


class Shot:
    """A screenshot of one window as 8-bit RGB rows."""

    def __init__(self, display, window, name):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / f"{name}.png"
        env = {**os.environ, "DISPLAY": display}
        subprocess.run(["import", "-window", window, str(path)], env=env, check=True, timeout=20)
        ppm = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], capture_output=True,
                             check=True, timeout=20).stdout
        # The header ends with exactly one white-space byte; the pixels follow.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
        self.width, self.height = int(header[1]), int(header[2])
        self.data = ppm[header.end():]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def colours(self, top=0, bottom=None):
        """How often each colour occurs in the rows top..bottom."""
        counts = Counter()
        for y in range(top, self.height if bottom is None else bottom):
            row = self.row(y)
            counts.update(zip(row[0::3], row[1::3], row[2::3]))
        return counts

    def ink(self, colour, top=0, bottom=None):
        """Pixels that show text in colour at 60 % coverage or more over the panel fill."""
        return sum(n for pixel, n in self.colours(top, bottom).items()
                   if coverage(pixel, colour) >= 0.6)

    def ink_height(self, colour):
        """How many rows hold text in colour."""
        return sum(1 for y in range(self.height) if self.ink(colour, y, y + 1))

    def row(self, y):
        return self.data[3 * y * self.width:3 * (y + 1) * self.width]

    def rows_of(self, colour):
        """For each row, how many of its pixels are exactly colour."""
        return [sum(1 for pixel in zip(row[0::3], row[1::3], row[2::3]) if pixel == colour)
                for row in map(self.row, range(self.height))]

    def lines(self, colour):
        """The first rows of the horizontal lines (nearly the panel's width) drawn in colour."""
        full = [y for y, n in enumerate(self.rows_of(colour)) if n > self.width - 60]
        return [y for y in full if y - 1 not in full]


def coverage(pixel, colour, tolerance=6):
    """How much of colour, blended over the panel fill, pixel shows; 0 if it is another colour."""
    span = [c - b for c, b in zip(colour, PANEL_FILL)]
    k = max(range(3), key=lambda i: abs(span[i]))
    amount = (pixel[k] - PANEL_FILL[k]) / span[k]
    if amount <= 0:
        return 0.0
    close = all(abs(PANEL_FILL[i] + amount * span[i] - pixel[i]) <= tolerance for i in range(3))
    return amount if close else 0.0


def screenshot_when(display, window, name, condition, what):
    """The first screenshot of the drawn panel for which condition(shot) holds."""
    def attempt():
        shot = Shot(display, window, name)
        return shot if shot.pixel(4, 4) == PANEL_FILL and condition(shot) else None
    return wait_for(attempt, 15, interval=0.2, what=what)


def refresh_button_centre(shot):
    """The centre of the lowest button: the last block of rows partly filled with button grey."""
    rows = [y for y, n in enumerate(shot.rows_of(BUTTON_FILL)) if 30 <= n < shot.width - 60]
    assert rows, "no button on screen"
    bottom = rows[-1]
    top = bottom
    while top - 1 in rows:
        top -= 1
    middle = (top + bottom) // 2
    xs = [x for x in range(shot.width) if shot.pixel(x, middle) == BUTTON_FILL]
    return (min(xs) + max(xs)) // 2, middle


def window_geometry(display, window):
    fields = dict(line.split("=") for line in
                  xdotool(display, "getwindowgeometry", "--shell", window).split())
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


def minimum_size_hint(display, window):
    hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"],
                           env={**os.environ, "DISPLAY": display},
                           capture_output=True, text=True, timeout=10).stdout
    line = next(line for line in hints.splitlines() if "minimum size" in line)
    width, _by, height = line.split(":")[1].split()
    return int(width), int(height)


def test_window_has_its_title_size_minimum_and_icon(xvfb, start_agent):
    start_agent(wait=False)
    window = find_window(xvfb.display)
    assert xdotool(xvfb.display, "getwindowname", window).strip() == "Tovarek"
    assert window_geometry(xvfb.display, window) == (560, 660)
    assert minimum_size_hint(xvfb.display, window) == (520, 620)

    icon = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                          env={**os.environ, "DISPLAY": xvfb.display},
                          capture_output=True, text=True, timeout=10).stdout
    width, height, first = [int(v) for v in icon.split("=", 1)[1].split(",")[:3]]
    assert (width, height) == (1024, 1024)
    assert first >> 24 == 0xFF  # opaque


@pytest.fixture(scope="module")
def display_at_twice_the_density():
    server = Xvfb(width=2400, height=1600)
    # GLFW takes the content scale from Xft.dpi; 96 dots per inch is scale 1.
    subprocess.run(["xrdb", "-nocpp", "-merge"], input="Xft.dpi: 192\n", text=True, check=True,
                   env={**os.environ, "DISPLAY": server.display}, timeout=10)
    yield server
    server.stop()


def test_window_sizes_are_points_on_a_scaled_display(display_at_twice_the_density, start_agent):
    display = display_at_twice_the_density.display
    start_agent(display=display)
    window = find_window(display)
    assert window_geometry(display, window) == (1120, 1320)
    assert minimum_size_hint(display, window) == (1040, 1240)
    shot = screenshot_when(display, window, "window-scaled", lambda s: s.ink(READY) >= 20,
                           "a green status")
    # The status word is twice as tall as at scale 1, where "Ready" spans 13 rows.
    assert shot.ink_height(READY) >= 24
    assert shot.pixel(shot.width - 10, shot.height - 10) == PANEL_FILL


def test_panel_says_preparing_while_the_port_is_taken(xvfb, start_agent):
    with socket.socket() as taken:
        # Lingering connections of earlier tests must not stop this bind; a listening
        # socket still keeps the agent off the port.
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind(("127.0.0.1", WEBSOCKET_PORT))
        taken.listen()
        start_agent(wait=False)
        window = find_window(xvfb.display)
        shot = screenshot_when(xvfb.display, window, "window-preparing",
                               lambda s: s.ink(PREPARING, 0, HEADER_BOTTOM) >= 20, "a yellow status")
    assert shot.ink(READY) == 0
    assert shot.ink_height(PREPARING) <= 14
    assert shot.pixel(shot.width - 5, shot.height - 5) == PANEL_FILL
    # Xvfb has XTEST, so the permission notice stays away.
    assert shot.ink(NOTICE) == 0


def test_panel_says_ready_once_the_server_listens(xvfb, start_agent):
    start_agent()
    window = find_window(xvfb.display)
    shot = screenshot_when(xvfb.display, window, "window-ready",
                           lambda s: s.ink(READY, 0, HEADER_BOTTOM) >= 20, "a green status")
    assert shot.ink(PREPARING) == 0
    assert shot.ink_height(READY) <= 14
    assert shot.pixel(shot.width // 2, shot.height - 5) == PANEL_FILL


@pytest.fixture(scope="module")
def display_without_xtest():
    server = Xvfb(extra_args=["-extension", "XTEST"])
    yield server
    server.stop()


def test_notice_shows_when_the_display_has_no_xtest(display_without_xtest, start_agent):
    display = display_without_xtest.display
    start_agent(wait=False, display=display)
    window = find_window(display)
    shot = screenshot_when(display, window, "window-notice", lambda s: s.ink(NOTICE) >= 200,
                           "the permission notice")
    # The notice brings its own separator above the one before "How it works".
    assert len(shot.lines(BUTTON_FILL)) == 2


def test_refresh_ip_shows_the_new_address(xvfb, start_agent):
    with tempfile.TemporaryDirectory(prefix="tovarek-ifconfig-") as folder:
        folder = Path(folder)
        output = folder / "output"
        calls = folder / "calls"
        fake = folder / "ifconfig"
        fake.write_text('#!/bin/sh\necho run >> "$(dirname "$0")/calls"\ncat "$(dirname "$0")/output"\n')
        fake.chmod(0o755)
        output.write_text("eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
                          "        inet 10.1.1.1  netmask 255.255.255.0  broadcast 10.1.1.255\n")
        path = f"{folder}:{FAKES}:{os.environ.get('PATH', '/usr/bin:/bin')}"
        # Ready first, so that the only change left to come is the address.
        start_agent(extra_env={"PATH": path})
        window = find_window(xvfb.display)
        before = screenshot_when(xvfb.display, window, "window-refresh-before",
                                 lambda s: len(s.lines(BUTTON_FILL)) == 1 and s.ink(READY) >= 20,
                                 "the ready panel")
        runs = calls.read_text().count("run")

        output.write_text("        inet 10.222.222.222  netmask 255.255.255.0\n")
        x, y = refresh_button_centre(before)
        xdotool(xvfb.display, "mousemove", "--window", window, str(x), str(y), "click", "1")
        wait_for(lambda: calls.read_text().count("run") == runs + 1, 10, what="ifconfig to run again")

        def changed_pixels():
            after = Shot(xvfb.display, window, "window-refresh-after")
            return [(px, py) for py in range(HEADER_BOTTOM, before.lines(BUTTON_FILL)[0])
                    if after.row(py) != before.row(py)
                    for px in range(after.width) if after.pixel(px, py) != before.pixel(px, py)]

        changed = wait_for(changed_pixels, 10, interval=0.2, what="the address on screen to change")
        # Only the grid's right column (the IP cell) changed.
        assert min(px for px, _ in changed) >= RIGHT_COLUMN


def test_without_a_display_the_agent_says_why_and_exits_1(start_agent):
    agent = start_agent(wait=False, display=None)
    assert agent.process.wait(timeout=15) == 1
    error = agent.stderr_text()
    assert error.startswith("Error: ") and "DISPLAY" in error, error
