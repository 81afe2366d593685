"""The real tovarek.exe under Wine on Xvfb, as a phone and a user meet it: it answers discovery on
loopback, draws its window with a QR code that reads back as the page's address, takes a phone
that the user allows in its window, and turns that phone's messages into input that arrives
exactly in the recorder window (a second Wine process, in front with the focus); a second start
brings the first to the front and ends, and closing the window ends everything.

One agent for the whole module (every Wine start costs seconds); the tests run in file order, the
last one closes it. The phone is the Linux end-to-end tests' client, over 127.0.0.1.
Run by scripts/test-windows, which gives the Wine prefix (WINEPREFIX) and the build folder
(TOVAREK_WINDOWS_BUILD_DIR)."""
import importlib.util
import json
import os
import pathlib
import re
import socket
import subprocess
import tempfile

import pytest

from input_test import BIN, TIMEOUT, Poster, Recorder, display, windows_path  # noqa: F401  (display: a fixture)

AGENT = BIN / "tovarek.exe"
if not AGENT.exists():
    pytest.skip(f"{AGENT} is not built", allow_module_level=True)

# The Linux end-to-end tests' phone client and helpers, under a name of their own.
_spec = importlib.util.spec_from_file_location(
    "e2e_conftest", pathlib.Path(__file__).resolve().parents[1] / "e2e" / "conftest.py")
e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(e2e)

QR_ADDRESS = re.compile(r"http://(\d+\.\d+\.\d+\.\d+):38475/#p=[0-9a-f]{32}")


def wine_env(x_display):
    return dict(os.environ, DISPLAY=x_display, WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")


def wait_for(condition, what):
    """condition's first true value, polled until TIMEOUT."""
    return e2e.wait_for(condition, TIMEOUT, what=what)


def xdotool(x_display, *args):
    return e2e.xdotool(x_display, *args).strip()


def agent_windows(x_display):
    """The agent's windows on the screen: titled "Tovarek", or "Tovarek" and a note."""
    ids = xdotool(x_display, "search", "--onlyvisible", "--name", "^Tovarek( |$)").split()
    return [w for w in ids if not xdotool(x_display, "getwindowname", w).startswith("Tovarek recorder")]


def wine_programs(name):
    """The pids of the Wine processes running name in this Wine prefix."""
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
            environment = (entry / "environ").read_bytes().split(b"\0")
        except (OSError, ValueError):
            continue
        if name in command.lower() and f"WINEPREFIX={os.environ['WINEPREFIX']}".encode() in environment:
            pids.append(int(entry.name))
    return pids


class Agent:
    def __init__(self, x_display, folder):
        self.display = x_display
        self.output = open(folder / "agent-output.txt", "wb")
        self.process = subprocess.Popen(["wine", str(AGENT)], env=wine_env(x_display), stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.window = None

    def wait_ready(self):
        wait_for(lambda: self.process.poll() is not None or e2e.port_accepts(e2e.WEBSOCKET_PORT),
                 "the agent's WebSocket port")
        assert self.process.poll() is None, f"the agent ended: {self.text()}"
        self.window = wait_for(lambda: agent_windows(self.display), "the agent's window")[0]

    def text(self):
        self.output.flush()
        return pathlib.Path(self.output.name).read_text(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=30)
        for pid in wine_programs("tovarek.exe"):
            os.kill(pid, 9)
        self.output.close()


@pytest.fixture(scope="module")
def agent(display):
    with tempfile.TemporaryDirectory() as folder:
        started = Agent(display, pathlib.Path(folder))
        try:
            started.wait_ready()
            yield started
        finally:
            started.stop()
    wait_for(lambda: not e2e.port_accepts(e2e.WEBSOCKET_PORT), "port 38475 to be released")


@pytest.fixture(scope="module")
def phone(agent):
    """A phone the user allowed in the agent's window (it has the focus until the recorder comes)."""
    client = e2e.Phone(display=agent.display)
    try:
        assert client.hello("Wine phone")["type"] == "connected"
        yield client
    finally:
        client.close()


@pytest.fixture(scope="module")
def recorder(phone, agent):
    """The recorder window, started after the pairing so that it has the focus, with the pointer
    put at 400,300 (the X pointer, which Wine follows)."""
    with tempfile.TemporaryDirectory() as folder:
        log = pathlib.Path(folder) / "events.txt"
        process = subprocess.Popen(["wine", str(BIN / "input_recorder.exe"), windows_path(log)],
                                   env=wine_env(agent.display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            recorder = Recorder(log)
            recorder.wait_for(lambda new: ["ready", "0", "0"] in new, "its window")
            xdotool(agent.display, "mousemove", "400", "300")
            recorder.wait_for(lambda new: ["move", "400", "300"] in new, "the pointer at 400,300")
            yield recorder
        finally:
            process.kill()
            process.wait(timeout=30)


def test_discovery_is_answered_on_loopback(agent):
    answer = wait_for(lambda: e2e.discover(json.dumps({"type": "discover", "protocol": "brisolde_v1"}), timeout=0.5),
                      "a discovery answer")
    answer = json.loads(answer)
    assert answer["type"] == "discover_response"
    assert (answer["host"], answer["port"]) == ("127.0.0.1", e2e.WEBSOCKET_PORT)
    assert answer["serverName"].lower() == socket.gethostname().lower()


def local_addresses():
    shown = subprocess.run(["ip", "-4", "-o", "addr"], capture_output=True, text=True, timeout=10).stdout
    return set(re.findall(r"inet (\d+\.\d+\.\d+\.\d+)/", shown))


def test_the_window_shows_a_readable_qr_code(agent, tmp_path):
    reachable = local_addresses() - {"127.0.0.1"}
    if not reachable:
        pytest.skip("this machine has no address but loopback: the window has no address to put in a QR code")
    shot = tmp_path / "screen.png"

    def address():
        subprocess.run(["import", "-window", "root", str(shot)], env=dict(os.environ, DISPLAY=agent.display),
                       capture_output=True, timeout=30)
        read = subprocess.run(["zbarimg", "--raw", "-q", "-Sdisable", "-Sqrcode.enable", str(shot)],
                              capture_output=True, text=True, timeout=30)
        return QR_ADDRESS.fullmatch(read.stdout.strip()) if read.returncode == 0 else None

    found = wait_for(address, "a QR code with the page's address on the screen")
    assert found[1] in reachable


def test_pointer_moves_by_the_agents_exact_deltas(phone, recorder):
    # The same smoothed, accelerated steps as on Linux: 12 + 17 + 19 + 19, then coasting 6 + 2 + 1.
    for _ in range(4):
        phone.send({"type": "pointer_move", "dx": 10, "dy": 0})
    recorder.wait_for(lambda new: ["move", "467", "300"] in new, "the accelerated moves")
    for _ in range(4):
        phone.send({"type": "pointer_move", "dx": 0, "dy": 0})
    recorder.wait_for(lambda new: ["move", "476", "300"] in new, "the coasting moves")
    phone.send({"type": "pointer_move", "dx": 0, "dy": -10})
    new = recorder.wait_for(lambda new: any(line[0] == "move" and line[2] != "300" for line in new), "a move up")
    assert [line for line in new if line[0] == "move"][-1][1:] == ["476", "288"]


def test_left_and_right_clicks(phone, recorder):
    phone.send({"type": "mouse_button", "button": "left", "action": "click"})
    phone.send({"type": "mouse_button", "button": "right", "action": "click"})
    new = recorder.wait_for(lambda new: any(line[0] == "right_up" for line in new), "two clicks")
    assert [line[0] for line in new if line[0] != "move"] == ["left_down", "left_up", "right_down", "right_up"]


def test_wheel_signs(phone, recorder):
    # 0.65 lines per unit: 10 units are 6 lines, 720 in wheel deltas; a positive dy scrolls up
    # (the wheel away from the user), a positive dx to the right.
    for message, name, total in [({"dx": 0, "dy": 10}, "wheel", 720), ({"dx": 0, "dy": -10}, "wheel", -720),
                                 ({"dx": 10, "dy": 0}, "hwheel", 720)]:
        phone.send({"type": "scroll", **message})
        new = recorder.wait_for(lambda new: sum(int(l[1]) for l in new if l[0] == name) == total, f"{name} {total}")
        assert [line[0] for line in new if line[0] not in ("move", name)] == []


def key_lines(new):
    return [line for line in new if line[0] in ("key_down", "key_up")]


def test_key_taps_and_a_shortcut_with_ctrl_held(phone, recorder):
    phone.send({"type": "key_tap", "key": "Enter"})
    phone.send({"type": "key_tap", "key": "tab"})
    new = recorder.wait_for(lambda new: ["key_up", "9", "0"] in new, "Return and Tab")
    assert key_lines(new) == [["key_down", "13", "0"], ["key_up", "13", "0"], ["key_down", "9", "0"],
                              ["key_up", "9", "0"]]
    phone.send({"type": "shortcut", "keys": ["cmd", "c"]})
    new = recorder.wait_for(lambda new: ["key_up", "17", "0"] in new, "Ctrl released")
    assert key_lines(new) == [["key_down", "17", "1"], ["key_down", "67", "1"], ["key_up", "67", "0"],
                              ["key_up", "17", "0"]]


def test_text_arrives_as_its_utf16_units_and_three_backspaces(phone, recorder):
    text = "Grüße Привет 世界 👍"
    encoded = text.encode("utf-16-le")
    units = [str(int.from_bytes(encoded[i:i + 2], "little")) for i in range(0, len(encoded), 2)]
    phone.send({"type": "text_input", "text": text})
    new = recorder.wait_for(lambda new: len([l for l in new if l[0] == "char"]) >= len(units), "the text")
    assert [line[1] for line in new if line[0] == "char"] == units
    phone.send({"type": "delete_backward", "count": 3})
    new = recorder.wait_for(lambda new: len([l for l in new if l[:2] == ["key_up", "8"]]) == 3, "three backspaces")
    assert [line for line in key_lines(new) if line[0] == "key_down"] == [["key_down", "8", "0"]] * 3


@pytest.fixture
def poster(agent):
    """The input poster, here for what it tells of other programs' windows."""
    process = subprocess.Popen(["wine", str(BIN / "input_poster.exe")], env=wine_env(agent.display),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               encoding="utf-8")
    try:
        yield Poster(process)
    finally:
        process.stdin.close()
        process.kill()
        process.wait(timeout=30)


def agent_window_state(poster):
    """(shown, minimized, in front) of the window titled "Tovarek", as Windows sees it."""
    return tuple(int(word) for word in poster.send("window Tovarek").split()[1:])


def test_a_second_start_brings_the_minimized_first_to_the_front_and_ends(agent, recorder, poster):
    # The recorder is in front; the agent's window goes down to the task bar.
    poster.send("minimize Tovarek")
    wait_for(lambda: agent_window_state(poster)[1] == 1, "the agent's window minimized")
    second = subprocess.run(["wine", str(AGENT)], env=wine_env(agent.display), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    assert second.returncode == 0
    wait_for(lambda: agent_window_state(poster) == (1, 0, 1), "the first agent's window restored and in front")
    assert agent.process.poll() is None
    assert e2e.port_accepts(e2e.WEBSOCKET_PORT)


def test_closing_the_window_ends_everything(agent):
    e2e.close_window(agent.display, agent.window)
    assert agent.process.wait(timeout=TIMEOUT) == 0
    assert wine_programs("tovarek.exe") == []
    assert not e2e.port_accepts(e2e.WEBSOCKET_PORT)
    assert e2e.discover(json.dumps({"type": "discover", "protocol": "brisolde_v1"}), timeout=0.5) is None
