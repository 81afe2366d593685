"""What a newcomer meets first: the address the QR code points at (on a machine with container
bridges), a taken port, the command line, and pairing on a machine whose screen nobody sees.
Addresses are tested in a private network namespace with its own made-up links: nothing leaves
the machine."""
import json
import os
import pty
import re
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from conftest import (AGENT, ARTIFACTS, WEBSOCKET_PORT, Agent, Phone, find_window, port_accepts, runs_in_row,
                      stop_process, wait_for, window_pixels, xdotool)

ZBARIMG = shutil.which("zbarimg")
BUTTON_FILL = (60, 60, 60)
SELECTION_FILL = (0, 92, 128)

# A docker0 without a carrier (a bridge whose one port is down), first in byte order, and a
# wlan0 with a carrier that holds the default route. Made inside `unshare -rn`.
NAMESPACE_LINKS = """set -e
ip link set lo up
ip link add docker0 type bridge
ip link add vethd type veth peer name vethe
ip link set vethd master docker0
ip link set docker0 up
ip addr add 172.17.0.1/16 dev docker0
ip link add wlan0 type veth peer name wlan0p
ip link set wlan0p up
ip link set wlan0 up
ip addr add 192.168.1.23/24 dev wlan0
ip route add default via 192.168.1.1 dev wlan0
exec "$@"
"""


def namespaces_work():
    try:
        done = subprocess.run(["unshare", "-rn", "ip", "link", "add", "x0", "type", "bridge"],
                              capture_output=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def qr_texts(png):
    """What zbarimg reads in a PNG file: the decoded texts, or [] when it finds no code."""
    done = subprocess.run([ZBARIMG, "--quiet", "--raw", str(png)], capture_output=True, text=True, timeout=30)
    return [line for line in done.stdout.splitlines() if line]


def printed_addresses(agent):
    return re.findall(r"^(http://\S+)$", agent.stdout_text(), re.M)


def button_runs(width, height, data, colour):
    """(row, runs) for the last row, from the top, that crosses runs of colour at least 20
    pixels long; None when no row does."""
    for y in range(height - 1, -1, -1):
        runs = runs_in_row(width, data, y, colour)
        if runs:
            return y, runs
    return None


def click_at(display, window, x, y):
    xdotool(display, "mousemove", "--window", window, str(x), str(y))
    time.sleep(0.15)
    xdotool(display, "mousedown", "1")
    time.sleep(0.15)
    xdotool(display, "mouseup", "1")


@pytest.mark.skipif(not ZBARIMG, reason="zbarimg (zbar-tools) is not installed")
def test_the_code_shows_the_default_routes_address_and_the_chooser_switches_it(xvfb, tmp_path):
    if not namespaces_work():
        pytest.skip("no private network namespaces here (unshare -rn)")
    script = tmp_path / "links.sh"
    script.write_text(NAMESPACE_LINKS)
    # The agent in a namespace of its own: its ports are its own, and its window is on our Xvfb.
    agent = Agent(xvfb.display, binary="unshare", args=("-rn", "sh", str(script), str(AGENT), "--pair"))
    try:
        wait_for(lambda: printed_addresses(agent) or agent.process.poll() is not None, 20,
                 what="the page's address on standard output")
        assert agent.process.poll() is None, agent.stderr_text()
        assert printed_addresses(agent)[0].startswith("http://192.168.1.23:38475/#"), agent.stdout_text()

        window = find_window(xvfb.display)
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS / "window-addresses.png"

        def code_reads(prefix):
            window_pixels(xvfb.display, window, save_as=shot)
            return [t for t in qr_texts(shot) if t.startswith(prefix)]

        wait_for(lambda: code_reads("http://192.168.1.23:38475/#"), 10, what="wlan0's address in the QR code")

        # The chooser: wlan0's button marked, docker0's beside it; a click on docker0's switches.
        width, height, data = window_pixels(xvfb.display, window)
        chosen = button_runs(width, height, data, SELECTION_FILL)
        assert chosen, "the address chooser's marked button"
        row = chosen[0] - 3
        other = runs_in_row(width, data, row, BUTTON_FILL)
        assert len(other) == 1, "docker0's button beside wlan0's"
        (a, b) = other[0]
        click_at(xvfb.display, window, (a + b) // 2, row)
        wait_for(lambda: code_reads("http://172.17.0.1:38475/#"), 10, what="docker0's address in the QR code")
        wait_for(lambda: any(a.startswith("http://172.17.0.1:38475/#") for a in printed_addresses(agent)),
                 what="the new address on standard output")
        assert (agent.home / ".config" / "tovarek" / "address").read_text() == "docker0\n"
    finally:
        agent.stop()


def test_a_taken_port_is_said_within_two_seconds_and_no_code_is_shown(xvfb):
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.bind(("127.0.0.1", WEBSOCKET_PORT))
    holder.listen()
    agent = Agent(xvfb.display, args=("--pair",))
    try:
        started = time.monotonic()
        wait_for(lambda: "is in use" in agent.stderr_text(), 5, interval=0.05, what="the message on standard error")
        assert time.monotonic() - started < 2.0
        text = agent.stderr_text()
        assert "port 38475 is in use by python3" in text, text
        assert "start Tovarek again" in text
        window = find_window(xvfb.display)
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTIFACTS / "window-port-taken.png"
        time.sleep(0.6)  # the window's next look at the shared state
        window_pixels(xvfb.display, window, save_as=shot)
        if ZBARIMG:
            assert qr_texts(shot) == []
        # No address is offered while the port is not ours.
        assert not printed_addresses(agent)
        assert agent.process.poll() is None  # the window stays, saying why
    finally:
        agent.stop()
        holder.close()


@pytest.mark.parametrize("arguments, status, stream, expected", [
    (["--help"], 0, "stdout", "Usage: tovarek [--pair]"),
    (["-h"], 0, "stdout", "Usage: tovarek [--pair]"),
    (["--version"], 0, "stdout", "tovarek 1.0.0"),
    (["--pear"], 2, "stderr", "tovarek: unknown argument '--pear'"),
])
def test_the_command_line_answers_at_once(arguments, status, stream, expected):
    # No display and no HOME: an agent that started anyway would fail, not answer.
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    started = time.monotonic()
    done = subprocess.run([str(AGENT), *arguments], capture_output=True, text=True, env=env, timeout=10)
    assert time.monotonic() - started < 3.0  # a loaded machine's process start, never an agent's
    assert done.returncode == status
    assert getattr(done, stream).startswith(expected), done
    if status == 2:
        assert "Usage: tovarek" in done.stderr


def terminal_shot(display, title, path):
    window = wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", f"^{title}$").split(),
                      15, what="the xterm")[0]
    subprocess.run(["import", "-window", window, str(path)], env={**os.environ, "DISPLAY": display},
                   check=True, timeout=20)


@pytest.mark.skipif(not ZBARIMG, reason="zbarimg (zbar-tools) is not installed")
@pytest.mark.parametrize("theme, foreground, background", [("light", "black", "white"), ("dark", "white", "black")])
def test_the_terminal_code_reads_on_light_and_dark_terminals(xvfb, theme, foreground, background, tmp_path):
    home = Path(tempfile.mkdtemp(prefix="tovarek-home-"))
    title = f"tovarek-{theme}"
    # Right of the agent's own window (at the top left), which would cover it otherwise.
    env = {**os.environ, "DISPLAY": xvfb.display, "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
           "LC_ALL": "C.UTF-8"}
    xterm = subprocess.Popen(
        ["xterm", "-u8", "-fa", "DejaVu Sans Mono", "-fs", "8", "-geometry", "90x50+580+0", "-fg", foreground,
         "-bg", background, "-title", title, "-e", str(AGENT), "--pair"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shot = ARTIFACTS / f"terminal-qr-{theme}.png"
        ARTIFACTS.mkdir(parents=True, exist_ok=True)

        def reads():
            terminal_shot(xvfb.display, title, shot)
            return [t for t in qr_texts(shot) if re.match(r"http://[\d.]+:38475/#", t)]

        assert wait_for(reads, 20, interval=0.5, what=f"the QR code in a {theme} xterm")
    finally:
        stop_process(xterm)
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")
        shutil.rmtree(home, ignore_errors=True)


def test_a_phone_is_allowed_by_answering_y_in_the_terminal(xvfb):
    controller, terminal = pty.openpty()
    home = Path(tempfile.mkdtemp(prefix="tovarek-home-"))
    out = home / "stdout.txt"
    env = {**os.environ, "DISPLAY": xvfb.display, "HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config")}
    with open(out, "wb") as stdout:
        agent = subprocess.Popen([str(AGENT), "--pair"], stdin=terminal, stdout=stdout,
                                 stderr=subprocess.DEVNULL, env=env)
    os.close(terminal)
    phone = None
    try:
        wait_for(lambda: port_accepts(WEBSOCKET_PORT), 15, what="the agent's port")
        phone = Phone(display=xvfb.display)
        phone.send({"type": "hello", "device_name": "Pixel 8\x1b[2J"})
        wait_for(lambda: "Allow 'Pixel 8?[2J' at 127.0.0.1? [y/N] " in out.read_text(errors="replace"), 10,
                 what="the question on the terminal")
        os.write(controller, b"y\n")
        assert phone.recv(5.0)["type"] == "connected"
        wait_for(lambda: "Allowed." in out.read_text(errors="replace"), what="the answer acknowledged")
    finally:
        if phone:
            phone.close()
        stop_process(agent)
        os.close(controller)
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")
        shutil.rmtree(home, ignore_errors=True)
