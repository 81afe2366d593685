"""Where neither the wlroots protocols nor mutter's remote desktop answer, the agent asks the desktop
portal for a remote desktop session. A stand-in portal on a private session bus checks every call
and its arguments; what a real portal backend then does with them is not tested here."""
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

import test_window as window_checks
from conftest import close_and_time_exit, close_window, find_window, wait_for
from wayland import NOBODY, SessionBus, require

STANDIN = Path(__file__).resolve().parent / "portal_standin.py"
BTN_LEFT = 0x110
XK_H, XK_i = 0x48, 0x69


@pytest.fixture
def runtime():
    require("dbus-daemon")
    path = Path(tempfile.mkdtemp(prefix="tovarek-portal-"))
    os.chown(path, NOBODY, NOBODY)
    path.chmod(0o711)
    yield path
    shutil.rmtree(path, ignore_errors=True)


@pytest.fixture
def bus(runtime):
    session_bus = SessionBus(runtime)
    yield session_bus
    session_bus.stop()


class Portal:
    def __init__(self, bus, runtime, version, answer):
        self.bus = bus
        self.log = runtime / f"portal-calls-{version}-{answer}.jsonl"
        self.log.touch()
        self.process = subprocess.Popen(["/usr/bin/python3", str(STANDIN), str(self.log), str(version), answer],
                                        env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def calls(self, method=None):
        import json
        found = [json.loads(line) for line in self.log.read_text().splitlines() if line.strip()]
        return [c for c in found if method is None or c["method"] == method]

    def test_call(self, method, *args):
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                        "--object-path", "/org/freedesktop/portal/desktop", "--method",
                        f"org.tovarek.PortalTest.{method}", *args],
                       env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": self.bus.address},
                       check=True, capture_output=True, timeout=10)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)


@pytest.fixture
def portal_factory(bus, runtime):
    started = []

    def start(version=2, answer="allow"):
        portal = Portal(bus, runtime, version, answer)
        started.append(portal)
        return portal

    yield start
    for portal in started:
        portal.stop()


def agent_env(bus, runtime, config):
    # A Wayland session whose compositor is not there: the portal is the one route that answers.
    return {"DBUS_SESSION_BUS_ADDRESS": bus.address, "WAYLAND_DISPLAY": "wayland-absent",
            "XDG_RUNTIME_DIR": str(runtime), "XDG_SESSION_TYPE": "wayland", "XDG_CONFIG_HOME": str(config)}


def paired(phone_factory):
    phone = phone_factory()
    assert phone.hello()["type"] == "connected"
    return phone


def test_the_session_is_asked_for_used_and_remembered(xvfb, bus, runtime, portal_factory, start_agent,
                                                     phone_factory, tmp_path):
    portal = portal_factory(version=2, answer="allow")
    agent = start_agent(fakes=False, extra_env=agent_env(bus, runtime, tmp_path))
    phone = paired(phone_factory)
    for _ in range(4):
        phone.send({"type": "pointer_move", "dx": 10, "dy": 0})
    phone.send({"type": "mouse_button", "button": "left", "action": "click"})
    phone.send({"type": "scroll", "dx": 0, "dy": 10})
    phone.send({"type": "text_input", "text": "Hi"})
    wait_for(lambda: len(portal.calls("NotifyKeyboardKeysym")) >= 4, what="the keys")

    (create,) = portal.calls("CreateSession")
    assert set(create["args"][0]) == {"handle_token", "session_handle_token"}
    (select,) = portal.calls("SelectDevices")
    session = select["args"][0]
    options = select["args"][1]
    assert (options["types"], options["persist_mode"]) == (3, 2) and "restore_token" not in options
    (start,) = portal.calls("Start")
    assert start["args"][:2] == [session, ""]
    # Every event names the session and carries an empty options dictionary.
    assert [c["args"] for c in portal.calls("NotifyPointerMotion")] == [
        [session, {}, 12.0, 0.0], [session, {}, 17.0, 0.0], [session, {}, 19.0, 0.0], [session, {}, 19.0, 0.0]]
    assert [c["args"] for c in portal.calls("NotifyPointerButton")] == [
        [session, {}, BTN_LEFT, 1], [session, {}, BTN_LEFT, 0]]
    assert [c["args"] for c in portal.calls("NotifyPointerAxisDiscrete")] == [[session, {}, 0, -6]]
    # Keysyms: the desktop adds Shift for H itself.
    assert [c["args"][2:] for c in portal.calls("NotifyKeyboardKeysym")] == [[XK_H, 1], [XK_H, 0], [XK_i, 1], [XK_i, 0]]
    token_file = tmp_path / "tovarek" / "portal-restore-token"
    assert token_file.read_text() == "token-1\n"
    assert token_file.stat().st_mode & 0o777 == 0o600
    window_checks.screenshot_when(xvfb.display, find_window(xvfb.display), "window-portal-allowed",
                                  lambda s: s.ink(window_checks.NOTICE) >= 100, "the route's line")

    # The session is closed when the agent exits; the next run offers the kept token.
    close_window(xvfb.display, find_window(xvfb.display))
    wait_for(lambda: agent.process.poll() is not None, 15, what="the agent to exit")
    assert [c["args"] for c in portal.calls("Close")] == [[session]], agent.stderr_text()
    wait_for(lambda: not port_in_use(), 10, what="the port to be free")
    start_agent(fakes=False, extra_env=agent_env(bus, runtime, tmp_path))
    paired(phone_factory).send({"type": "pointer_move", "dx": 10, "dy": 0})
    wait_for(lambda: len(portal.calls("SelectDevices")) == 2, what="the second run's request")
    assert portal.calls("SelectDevices")[1]["args"][1]["restore_token"] == "token-1"


def port_in_use():
    from conftest import WEBSOCKET_PORT, port_accepts
    return port_accepts(WEBSOCKET_PORT)


def test_a_refusal_after_waiting_is_shown_and_nothing_is_sent(xvfb, bus, runtime, portal_factory, start_agent,
                                                             phone_factory, tmp_path):
    portal = portal_factory(version=1, answer="wait")
    agent = start_agent(fakes=False, extra_env=agent_env(bus, runtime, tmp_path))
    phone = paired(phone_factory)
    phone.send({"type": "pointer_move", "dx": 10, "dy": 0})
    wait_for(lambda: portal.calls("Start"), what="the dialog's request")
    # Version 1 cannot remember an answer: nothing is asked to persist.
    assert "persist_mode" not in portal.calls("SelectDevices")[0]["args"][1]
    window = find_window(xvfb.display)
    waiting = window_checks.screenshot_when(xvfb.display, window, "window-portal-waiting",
                                            lambda s: s.ink(window_checks.NOTICE) >= 100, "the waiting line")
    portal.test_call("Answer", "deny")
    wait_for(lambda: "the user declined" in agent.stderr_text(), what="the refusal in the log")
    phone.send({"type": "pointer_move", "dx": 10, "dy": 0})
    phone.send({"type": "text_input", "text": "x"})
    window_checks.screenshot_when(xvfb.display, window, "window-portal-refused",
                                  lambda s: s.ink(window_checks.NOTICE) != waiting.ink(window_checks.NOTICE),
                                  "the refusal's line")
    assert not [c for c in portal.calls() if c["method"].startswith("Notify")]
    assert not (tmp_path / "tovarek" / "portal-restore-token").exists()


def test_a_revoked_session_is_noticed_and_the_next_phone_asks_again(bus, runtime, portal_factory, start_agent,
                                                                   phone_factory, tmp_path):
    portal = portal_factory(version=2, answer="allow")
    agent = start_agent(fakes=False, extra_env=agent_env(bus, runtime, tmp_path))
    phone = paired(phone_factory)
    phone.send({"type": "pointer_move", "dx": 10, "dy": 0})
    wait_for(lambda: portal.calls("NotifyPointerMotion"), what="the first move")
    portal.test_call("RevokeSessions")
    wait_for(lambda: (phone.send({"type": "pointer_move", "dx": 10, "dy": 0}) or
                      "session ended" in agent.stderr_text()), what="the end noticed")
    moves = len(portal.calls("NotifyPointerMotion"))
    second = paired(phone_factory)
    wait_for(lambda: len(portal.calls("CreateSession")) == 2, what="a new session")
    second.send({"type": "pointer_move", "dx": 10, "dy": 0})
    wait_for(lambda: len(portal.calls("NotifyPointerMotion")) > moves, what="a move in the new session")
    new_session = portal.calls("SelectDevices")[1]["args"][0]
    assert portal.calls("NotifyPointerMotion")[-1]["args"][0] == new_session
    assert new_session != portal.calls("SelectDevices")[0]["args"][0]


def test_closing_the_window_while_the_dialog_waits_ends_the_agent_at_once(xvfb, bus, runtime, portal_factory,
                                                                          start_agent, phone_factory, tmp_path):
    """The dialog is awaited by the phone that brought it, holding nothing the others need: another
    phone's worker keeps taking its messages, and closing the window gives the dialog up."""
    portal = portal_factory(version=2, answer="wait")  # never answered in this test
    agent = start_agent(fakes=False, extra_env=agent_env(bus, runtime, tmp_path))
    asking = paired(phone_factory)
    asking.send({"type": "pointer_move", "dx": 10, "dy": 0})
    wait_for(lambda: portal.calls("Start"), what="the dialog's request")

    # More moves than a worker's queue holds: were the other worker held by the dialog, its
    # connection would stop reading and the hello after them would go unanswered.
    other = paired(phone_factory)
    for _ in range(3):
        for _ in range(5000):
            other.send({"type": "pointer_move", "dx": 1, "dy": 1})
        other.send({"type": "hello", "device_name": "Test Phone"})
        assert other.recv(timeout=10)["type"] == "connected"
    # No session yet: nothing reached the desktop, and the dialog still waits.
    assert not [c for c in portal.calls() if c["method"].startswith("Notify")]
    assert len(portal.calls("Start")) == 1

    status, took = close_and_time_exit(xvfb.display, agent)
    assert status == 0, agent.stderr_text()
    assert took < 1.0, f"the agent took {took:.2f}s to exit"
