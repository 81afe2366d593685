"""Fixtures for driving the real agent binary as a user and a phone would.

The agent binds the fixed ports 38475 (TCP) and 38476 (UDP), so these tests run one at a
time. Everything talks to 127.0.0.1 only.
"""
import asyncio
import ctypes
import ctypes.util
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import pytest
import websockets

WEBSOCKET_PORT = 38475
DISCOVERY_PORT = 38476
HERE = Path(__file__).resolve().parent
BUILD_DIR = Path(os.environ.get("TOVAREK_BUILD_DIR", HERE.parent.parent / "build"))
AGENT = BUILD_DIR / "bin" / "tovarek"
FAKES = HERE / "fakes"
ARTIFACTS = HERE / "artifacts"


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Polls predicate until it returns a true value; fails the test after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def port_accepts(port, host="127.0.0.1"):
    try:
        with socket.create_connection((host, port), timeout=0.2):
            return True
    except OSError:
        return False


def stop_process(process, timeout=5):
    """Ends a process this test started: SIGTERM, then SIGKILL if it is still there after timeout."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Xvfb:
    """A private X server; -displayfd lets it pick a free display number."""

    def __init__(self, width=1280, height=800, extra_args=()):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset", *extra_args],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not report a display")
        self.display = f":{number}"

    def env(self):
        return {"DISPLAY": self.display}

    def stop(self):
        stop_process(self.process)


@pytest.fixture(scope="session")
def xvfb():
    server = Xvfb()
    yield server
    server.stop()


class Agent:
    """The real agent with a temporary HOME (its configuration folder inside it); optionally with
    recording fakes first on PATH. binary: the agent to start, the build tree's by default.
    home: a HOME folder to use instead, which the caller owns (an agent started again with the
    same home finds what the first one kept). args: its command line. Its standard output is
    kept in stdout_path."""

    def __init__(self, display, fakes=True, extra_env=None, binary=AGENT, home=None, args=()):
        self.owns_home = home is None
        self.home = Path(tempfile.mkdtemp(prefix="tovarek-home-")) if home is None else Path(home)
        self.record = self.home / "record.jsonl"
        self.record.touch()
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "TOVAREK_INPUT")}
        env["HOME"] = str(self.home)
        env["XDG_CONFIG_HOME"] = str(self.home / ".config")
        env["TOVAREK_RECORD"] = str(self.record)
        if display:
            env["DISPLAY"] = display
        if fakes:
            env["PATH"] = f"{FAKES}:{env.get('PATH', '/usr/bin:/bin')}"
        env.update(extra_env or {})
        self.stderr_path = self.home / "stderr.txt"
        self.stderr = open(self.stderr_path, "wb")
        self.stdout_path = self.home / "stdout.txt"
        self.stdout = open(self.stdout_path, "wb")
        self.process = subprocess.Popen([str(binary), *args], env=env, cwd=self.home,
                                        stdout=self.stdout, stderr=self.stderr)

    def wait_ready(self, timeout=15.0):
        wait_for(lambda: self.process.poll() is not None or port_accepts(WEBSOCKET_PORT),
                 timeout, what="the agent's WebSocket port")
        assert self.process.poll() is None, f"agent exited: {self.stderr_text()}"
        return self

    def recorded(self):
        """Every command the recording fakes saw, in order, as argument lists. A fake still
        writing its line (a long script) is not counted until the line is whole."""
        text = self.record.read_text(encoding="utf-8", errors="surrogateescape")
        complete = text[:text.rfind("\n") + 1]
        return [json.loads(line) for line in complete.splitlines() if line.strip()]

    def stderr_text(self):
        self.stderr.flush()
        return self.stderr_path.read_text(errors="replace")

    def stdout_text(self):
        self.stdout.flush()
        return self.stdout_path.read_text(errors="replace")

    def stop(self):
        stop_process(self.process)
        self.stderr.close()
        self.stdout.close()
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)


@pytest.fixture(scope="session")
def installed_prefix():
    """The agent as `cmake --install` (and so `make install`) lays it out, under a prefix with a
    space in it, as a user's own folder may have."""
    root = Path(tempfile.mkdtemp(prefix="tovarek-install-"))
    prefix = root / "Tovarek prefix"
    done = subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    yield prefix
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def start_agent(xvfb):
    """Factory: start_agent(fakes=True, extra_env=None, wait=True, binary=AGENT) -> Agent.
    Stopped after the test."""
    started = []

    def start(fakes=True, extra_env=None, wait=True, display=xvfb.display, binary=AGENT, home=None, args=()):
        agent = Agent(display, fakes=fakes, extra_env=extra_env, binary=binary, home=home, args=args)
        started.append(agent)
        return agent.wait_ready() if wait else agent

    yield start
    for agent in started:
        agent.stop()
    # The fixed ports must be free again before the next test starts an agent.
    wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")


class Phone:
    """A synchronous WebSocket client on 127.0.0.1, as a phone app would speak. display is
    the X display of the agent's window, where the user allows a new phone."""

    def __init__(self, port=WEBSOCKET_PORT, path="/", display=None):
        self.display = display
        self.loop = asyncio.new_event_loop()

        # Connecting from inside the loop binds the client to this loop, not to the default one.
        async def connect():
            return await websockets.connect(f"ws://127.0.0.1:{port}{path}", max_size=None, open_timeout=10)

        self.ws = self.loop.run_until_complete(connect())

    def send(self, message):
        """Sends a dict as JSON text, or a str / bytes as it is."""
        data = json.dumps(message) if isinstance(message, dict) else message
        self.loop.run_until_complete(self.ws.send(data))

    def recv(self, timeout=5.0):
        """The next reply, parsed; raises TimeoutError when none arrives in time."""
        text = self.loop.run_until_complete(asyncio.wait_for(self.ws.recv(), timeout))
        return json.loads(text)

    def recv_raw(self, timeout=5.0):
        return self.loop.run_until_complete(asyncio.wait_for(self.ws.recv(), timeout))

    def no_reply(self, wait=0.5):
        """True when nothing arrives within wait seconds."""
        try:
            self.recv_raw(wait)
        except asyncio.TimeoutError:
            return True
        return False

    def hello(self, name="Test Phone", raw=False):
        """Says hello and returns the reply (parsed, or its text when raw). A phone the agent
        has not seen in this run gets no reply at once: the user then allows it in the window."""
        self.send({"type": "hello", "device_name": name})
        try:
            text = self.recv_raw(0.5)
        except asyncio.TimeoutError:
            text = None
        # A Return pressed before the window has drawn the prompt may find nothing to allow.
        for _ in range(3):
            if text is not None:
                break
            try:
                approve_in_window(self.display)
            except AssertionError:
                pass  # no prompt on screen (any more): the reply may be on its way
            try:
                text = self.recv_raw(3.0)
            except asyncio.TimeoutError:
                pass
        assert text is not None, "the agent never answered the hello"
        return text if raw else json.loads(text)

    def close(self):
        if self.loop.is_closed():
            return
        try:
            self.loop.run_until_complete(self.ws.close())
        except Exception:
            pass
        self.loop.close()


@pytest.fixture
def phone_factory(xvfb):
    phones = []

    def connect(**kwargs):
        kwargs.setdefault("display", xvfb.display)
        phone = Phone(**kwargs)
        phones.append(phone)
        return phone

    yield connect
    for phone in phones:
        phone.close()


class FakeIfconfig:
    """An ifconfig that comes first on the agent's PATH (put `path` there): it prints what
    show() last wrote and counts its runs, so a test changes the agent's address without
    touching the machine's."""

    def __init__(self, folder):
        self._output = folder / "output"
        self._calls = folder / "calls"
        self._calls.write_text("")
        fake = folder / "ifconfig"
        fake.write_text('#!/bin/sh\necho run >> "$(dirname "$0")/calls"\ncat "$(dirname "$0")/output"\n')
        fake.chmod(0o755)
        self.path = f"{folder}:{FAKES}:{os.environ.get('PATH', '/usr/bin:/bin')}"

    def show(self, output):
        self._output.write_text(output)

    def runs(self):
        return self._calls.read_text().count("run")


@pytest.fixture
def fake_ifconfig():
    with tempfile.TemporaryDirectory(prefix="tovarek-ifconfig-") as folder:
        yield FakeIfconfig(Path(folder))


def discover(payload, port=DISCOVERY_PORT, timeout=1.0):
    """Sends one datagram to the agent on 127.0.0.1 and returns the answer bytes, or None."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(timeout)
        sock.sendto(payload if isinstance(payload, bytes) else payload.encode(), ("127.0.0.1", port))
        try:
            data, _ = sock.recvfrom(4096)
            return data
        except socket.timeout:
            return None


def xdotool(display, *args):
    out = subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display},
                         capture_output=True, text=True, timeout=10)
    return out.stdout


def pointer_position(display):
    """The X pointer's (x, y), read back with xdotool."""
    fields = dict(part.split(":") for part in xdotool(display, "getmouselocation").split() if ":" in part)
    return int(fields["x"]), int(fields["y"])


def find_window(display, timeout=15.0):
    """The id of the agent's window, once it is mapped. Its title is "Tovarek", followed by a note
    while a phone waits for an answer."""
    return wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", "^Tovarek( |$)").split(),
                    timeout, what="the Tovarek window")[0]


def press_in_window(display, key):
    """Presses key in the agent's window. The key is sent to the window itself, so that the
    keyboard focus stays where it is (a test's own X client may hold it)."""
    window = find_window(display)
    # The window's toolkit sees a key only when it is still down as a frame begins.
    xdotool(display, "keydown", "--window", window, key)
    time.sleep(0.15)
    xdotool(display, "keyup", "--window", window, key)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_and_time_exit(display, agent):
    """Closes the agent's window and waits for the agent to end: (exit status, seconds taken)."""
    window = find_window(display)
    closed_at = time.monotonic()
    close_window(display, window)
    status = agent.process.wait(timeout=30)
    return status, time.monotonic() - closed_at


def close_window(display, window):
    """Asks the window to close as a window manager's close button does: a WM_DELETE_WINDOW
    client message, sent through libX11."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    assert connection, f"cannot open {display}"
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def process_gone(pid):
    """Whether pid has exited (a zombie nobody reaped counts as gone)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


# The window ignores an answer in the first 0.8 s of a prompt; a second is safely past it.
PROMPT_ANSWER_DELAY = 1.0


def approve_in_window(display):
    """The user presses Return on the window's prompt once it has been up long enough to take
    an answer: the prompted phone is allowed (or declined, with the focus moved to Decline)."""
    window = find_window(display)
    wait_for(lambda: prompt_buttons(display, window), what="the prompt on screen")
    time.sleep(PROMPT_ANSWER_DELAY)
    press_in_window(display, "Return")


def window_pixels(display, window, save_as=None):
    """A screenshot of window: (width, height, RGB bytes), through ImageMagick; also kept as
    the PNG file save_as when given."""
    png = subprocess.run(["import", "-window", window, "png:-"], env={**os.environ, "DISPLAY": display},
                         capture_output=True, check=True, timeout=20).stdout
    if save_as:
        Path(save_as).write_bytes(png)
    ppm = subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=png,
                         capture_output=True, check=True, timeout=20).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    return int(header[1]), int(header[2]), ppm[header.end():]


BUTTON_FILL = (60, 60, 60)


def runs_in_row(width, data, y, colour):
    """[(x0, x1), ...]: the runs of colour at least 20 pixels long in row y of an RGB image."""
    fill = bytes(colour)
    row = data[3 * y * width:3 * (y + 1) * width]
    runs = []
    for x in range(width):
        if row[3 * x:3 * x + 3] != fill:
            continue
        if runs and x == runs[-1][1] + 1:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    return [(a, b) for a, b in runs if b - a >= 20]


def prompt_buttons(display, window):
    """The centres of the prompt's two buttons (Allow, Decline): the first rows of the window,
    from the top, that cross two button fills; None while there are none."""
    width, height, data = window_pixels(display, window)

    def fills(y):
        return runs_in_row(width, data, y, BUTTON_FILL)

    for top in range(height):
        runs = fills(top)
        if len(runs) == 2:
            bottom = top
            while bottom + 1 < height and len(fills(bottom + 1)) == 2:
                bottom += 1
            return [((a + b) // 2, (top + bottom) // 2) for a, b in runs]
    return None


def decline_in_window(display):
    """The user clicks "Decline" on the window's prompt."""
    window = find_window(display)
    buttons = wait_for(lambda: prompt_buttons(display, window), what="the prompt's buttons")
    time.sleep(PROMPT_ANSWER_DELAY)
    x, y = buttons[1]
    xdotool(display, "mousemove", "--window", window, str(x), str(y))
    # A frame with the pointer over the button, then a press and release in later frames.
    time.sleep(0.15)
    xdotool(display, "mousedown", "1")
    time.sleep(0.15)
    xdotool(display, "mouseup", "1")
