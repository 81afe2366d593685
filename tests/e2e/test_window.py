"""The agent's window as a user sees it: the real binary under Xvfb, read back with
xdotool, xprop and screenshots (ImageMagick's import)."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

import pytest

from conftest import (AGENT, ARTIFACTS, FAKES, WEBSOCKET_PORT, Xvfb, port_accepts, prompt_buttons, stop_process, wait_for,
                      xdotool)

PANEL_FILL = (34, 36, 41)
SECONDARY = (202, 207, 214)
READY = (128, 230, 160)
PREPARING = (244, 206, 120)
NOTICE = (255, 226, 224)
NO_NETWORK = (255, 180, 172)
BUTTON_FILL = (60, 60, 60)
HEADER_BOTTOM = 55  # the header row ends above this line of the window
RIGHT_COLUMN = 250  # the grid's second column starts right of this


def find_window(display):
    """The id of the agent's window, once it is mapped."""
    return wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", "^Tovarek( |$)").split(),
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


def test_panel_says_not_listening_while_the_port_is_taken(xvfb, start_agent):
    with socket.socket() as taken:
        # Lingering connections of earlier tests must not stop this bind; a listening
        # socket still keeps the agent off the port.
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind(("127.0.0.1", WEBSOCKET_PORT))
        taken.listen()
        start_agent(wait=False)
        window = find_window(xvfb.display)
        shot = screenshot_when(xvfb.display, window, "window-port-taken",
                               lambda s: s.ink(NO_NETWORK, 0, HEADER_BOTTOM) >= 20, "a red status")
    assert shot.ink(READY) == 0
    assert shot.ink(PREPARING) == 0
    assert shot.ink_height(NO_NETWORK) <= 14
    assert shot.pixel(shot.width - 5, shot.height - 5) == PANEL_FILL
    # What holds the port and what to do, in the notice's colour (Xvfb has XTEST, so that
    # notice stays away); no code to scan: nothing white on the panel's right.
    assert shot.ink(NOTICE) > 200
    assert not [y for y in range(shot.height) if shot.pixel(shot.width - 19, y) == (255, 255, 255)]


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


def test_refresh_ip_shows_the_new_address(xvfb, start_agent, fake_ifconfig):
    fake_ifconfig.show("eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
                       "        inet 10.1.1.1  netmask 255.255.255.0  broadcast 10.1.1.255\n")
    # Ready first, so that the only change left to come is the address.
    start_agent(extra_env={"PATH": fake_ifconfig.path})
    window = find_window(xvfb.display)
    before = screenshot_when(xvfb.display, window, "window-refresh-before",
                             lambda s: len(s.lines(BUTTON_FILL)) == 1 and s.ink(READY) >= 20,
                             "the ready panel")
    runs = fake_ifconfig.runs()

    fake_ifconfig.show("        inet 10.222.222.222  netmask 255.255.255.0\n")
    x, y = refresh_button_centre(before)
    xdotool(xvfb.display, "mousemove", "--window", window, str(x), str(y), "click", "1")
    wait_for(lambda: fake_ifconfig.runs() == runs + 1, 10, what="ifconfig to run again")

    def changed_pixels():
        after = Shot(xvfb.display, window, "window-refresh-after")
        return [(px, py) for py in range(HEADER_BOTTOM, before.lines(BUTTON_FILL)[0])
                if after.row(py) != before.row(py)
                for px in range(after.width) if after.pixel(px, py) != before.pixel(px, py)]

    changed = wait_for(changed_pixels, 10, interval=0.2, what="the address on screen to change")
    # The IP cell in the grid's right column changed, among others (the page address and its code).
    assert any(px >= RIGHT_COLUMN for px, _ in changed)
    # Beside the button, what the click found.
    after = Shot(xvfb.display, window, "window-refresh-report")
    button_rows = [y for y, n in enumerate(after.rows_of(BUTTON_FILL)) if 30 <= n < after.width - 60]
    right_of_button = x + 60
    report = sum(1 for y in button_rows for px in range(right_of_button, after.width)
                 if coverage(after.pixel(px, y), SECONDARY) >= 0.6)
    assert report > 20


VALUE = (246, 248, 250)


def grid_value_widths(shot):
    """The ink widths of the first two values of the status grid (Port, IP), whether the cells
    stand in one row or in two columns: the first bright line of text below the header, cut
    where the ink leaves a gap wider than a space."""
    rows = [y for y in range(HEADER_BOTTOM, shot.height)
            if any(coverage(shot.pixel(x, y), VALUE) >= 0.9 for x in range(18, RIGHT_COLUMN))]
    assert rows, "no grid values"
    bottom = next(y for y in rows if y + 1 not in rows)
    line = range(rows[0] - 3, bottom + 4)  # letters may rise above the digits
    xs = [x for x in range(18, shot.width - 18) if any(coverage(shot.pixel(x, y), VALUE) >= 0.6 for y in line)]
    assert xs, "no value ink"
    values = [[xs[0], xs[0]]]
    for x in xs[1:]:
        if x - values[-1][1] > 14:
            values.append([x, x])
        else:
            values[-1][1] = x
    assert len(values) >= 2, values
    return tuple(b - a + 1 for a, b in values[:2])


def text_width(text):
    """The ink width of text in the window's font at a large size, drawn by ImageMagick."""
    out = subprocess.run(["convert", "-font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "-pointsize", "200",
                          f"label:{text}", "-trim", "-format", "%w", "info:"],
                         capture_output=True, text=True, check=True, timeout=30).stdout
    return int(out)




def test_without_an_address_the_window_says_no_network_connection(xvfb, start_agent, fake_ifconfig):
    fake_ifconfig.show("lo: flags=73<UP,LOOPBACK,RUNNING>  mtu 65536\n"
                       "        inet 127.0.0.1  netmask 255.0.0.0\n")
    start_agent(extra_env={"PATH": fake_ifconfig.path})
    window = find_window(xvfb.display)
    shot = screenshot_when(xvfb.display, window, "window-no-network",
                           lambda s: s.ink(NO_NETWORK, 0, HEADER_BOTTOM) >= 20, "the header to say so")
    assert shot.ink(READY) == 0
    # No code to scan: nothing light on the panel's right.
    assert not [y for y in range(shot.height) if shot.pixel(shot.width - 19, y) == (255, 255, 255)]
    # The IP cell says "Unavailable": beside "38475" in the same font, it is as much wider as
    # the font makes that word ("None" or an address would not be).
    port, ip = grid_value_widths(shot)
    expected = text_width("Unavailable") / text_width("38475")
    assert abs(ip / port - expected) < 0.08 * expected, (port, ip, expected)


def test_without_a_display_the_agent_says_why_and_exits_1(start_agent):
    agent = start_agent(wait=False, display=None)
    assert agent.process.wait(timeout=15) == 1
    error = agent.stderr_text()
    assert error.startswith("Error: ") and "DISPLAY" in error, error


def test_header_row_is_as_tall_as_its_image_and_the_rest_follows(xvfb, start_agent):
    start_agent()
    window = find_window(xvfb.display)
    shot = screenshot_when(xvfb.display, window, "window-layout", lambda s: s.ink(READY) >= 20, "a green status")

    # Panel margin 18; header row 26 (the image); 8 + 10 spacing; then the QR code, first thing
    # below the header, its light quiet zone at the panel's right edge.
    white = [y for y in range(shot.height) if shot.pixel(shot.width - 18 - 1, y) == (255, 255, 255)]
    assert white and white[0] == 18 + 26 + 8 + 10, white[:3]
    assert len(shot.lines(BUTTON_FILL)) == 1  # the guide's separator

    # The image is drawn at 18..44 and is symmetric, so its visible part is centred on 31.
    image_rows = [y for y in range(60) if any(shot.pixel(x, y) != PANEL_FILL for x in range(18, 44))]
    assert image_rows, "no header image"
    assert abs(image_rows[0] + image_rows[-1] + 1 - 2 * 31) <= 1, image_rows


class NamedAgent:
    """The agent in a UTS namespace of its own, where the host name is host_name; it reports
    the characters its glyph atlas lacks on standard error."""

    SET_HOST = "import os, socket, sys; socket.sethostname(sys.argv[1].encode()); os.execv(sys.argv[2], sys.argv[2:])"

    def __init__(self, display, host_name):
        self.home = Path(tempfile.mkdtemp(prefix="tovarek-home-"))
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(HOME=str(self.home), DISPLAY=display, TOVAREK_GLYPH_REPORT="1",
                   TOVAREK_RECORD=str(self.home / "record.jsonl"),
                   PATH=f"{FAKES}:{env.get('PATH', '/usr/bin:/bin')}")
        self.stderr_path = self.home / "stderr.txt"
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(["unshare", "--uts", sys.executable, "-c", self.SET_HOST, host_name,
                                             str(AGENT)], env=env, cwd=self.home,
                                            stdout=subprocess.DEVNULL, stderr=stderr)
        wait_for(lambda: self.process.poll() is not None or port_accepts(WEBSOCKET_PORT), 15,
                 what="the agent's WebSocket port")
        assert self.process.poll() is None, self.stderr_path.read_text(errors="replace")

    def glyph_reports(self):
        """The atlas reports so far: for each, the missing characters as "U+XXXX" words."""
        lines = self.stderr_path.read_text(errors="replace").splitlines()
        return [line.split("missing: ", 1)[1].split() for line in lines if line.startswith("glyph atlas ")]

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


@pytest.fixture
def named_agent(xvfb):
    if os.geteuid() != 0:
        pytest.skip("a private host name needs root for unshare --uts")
    started = []

    def start(host_name):
        started.append(NamedAgent(xvfb.display, host_name))
        return started[-1]

    yield start
    for agent in started:
        agent.stop()
    wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")


@pytest.mark.parametrize("host_name, phone_name, artifact", [
    ("Łukasz’s-Mac", "Пётр’s 📱", "window-names-latin-cyrillic"),
    ("山田のMac", None, "window-names-cjk"),
])
def test_names_in_any_script_are_drawn(xvfb, named_agent, phone_factory, host_name, phone_name, artifact):
    agent = named_agent(host_name)
    window = find_window(xvfb.display)
    if phone_name:
        phone = phone_factory()
        phone.send({"type": "hello", "device_name": phone_name})
        wait_for(lambda: prompt_buttons(xvfb.display, window), 15, what="the prompt for the phone")
    screenshot_when(xvfb.display, window, artifact, lambda s: s.ink(READY) >= 20, "a green status")

    # Every character of the names has a glyph in the atlas, from DejaVu or a fallback font
    # (Noto CJK for the Japanese name). The emoji lies beyond the atlas's 16-bit characters
    # and no monochrome font with it is installed: it alone shows as the replacement box.
    # The first report comes at start (ASCII), the next once a frame has shown the names.
    if phone_name:
        wait_for(lambda: "U+1F4F1" in " ".join(sum(agent.glyph_reports(), [])), 10,
                 what="the report of the phone's name")
    else:
        wait_for(lambda: len(agent.glyph_reports()) >= 2, 10, what="the report of the host name")
    assert agent.glyph_reports()[-1] == (["U+1F4F1"] if phone_name else ["none"])


def test_two_phones_and_a_notice_show_whole_at_the_default_size(display_without_xtest, start_agent, tmp_path):
    display = display_without_xtest.display
    folder = tmp_path / ".config" / "tovarek"
    folder.mkdir(parents=True)
    # Two phones of one kind, the longest note ("last seen ...") beside each.
    (folder / "phones").write_text(
        "tovarek phones 1\n"
        f"key\t{'a1' * 16}\t{'b2' * 32}\t1765000000\t192.168.1.40\tPixel 8 (Chrome)\n"
        f"key\t{'c3' * 16}\t{'d4' * 32}\t1765003600\t192.168.1.41\tSM-S911B (Samsung Internet)\n")
    start_agent(wait=False, display=display, home=tmp_path)
    window = find_window(display)
    shot = screenshot_when(display, window, "window-two-phones-notice",
                           lambda s: s.ink(NOTICE) >= 200 and s.ink(READY, 0, HEADER_BOTTOM) >= 20,
                           "the notice and the ready panel")
    assert (shot.width, shot.height) == (560, 660)
    # Nothing is drawn into the right margin (a row cut at the edge would reach it), except the
    # scroll bar when the panel scrolls.
    text_colours = (SECONDARY, NOTICE, READY, (246, 248, 250), (170, 176, 184))
    margin = [(x, y) for y in range(shot.height) for x in range(shot.width - 18, shot.width - 14)
              if any(coverage(shot.pixel(x, y), c) >= 0.6 for c in text_colours)]
    assert margin == []
