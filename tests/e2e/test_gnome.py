"""On GNOME (a headless mutter with a private session bus) the agent's pointer and keys reach native
Wayland windows through mutter's remote desktop session, which asks the user nothing."""
import time

import pytest

import test_window as window_checks
from conftest import close_window, find_window, wait_for
from wayland import Compositor, WaylandRecorder, require

BTN_LEFT, BTN_RIGHT = 0x110, 0x111
PRESSED, RELEASED = 1, 0
VERTICAL, HORIZONTAL = 0, 1


@pytest.fixture(scope="module")
def mutter():
    require("mutter", "dbus-daemon")
    compositor = Compositor("mutter")
    yield compositor
    compositor.stop()


@pytest.fixture
def recorder(mutter):
    window = WaylandRecorder(mutter)
    yield window
    window.stop()


@pytest.fixture
def gnome_agent(mutter, start_agent):
    """The agent choosing its route by itself on the GNOME session; its window on the test's Xvfb."""
    return start_agent(fakes=False, extra_env={**mutter.env(), "XDG_SESSION_TYPE": "wayland"})


def paired(phone_factory):
    phone = phone_factory()
    assert phone.hello()["type"] == "connected"
    return phone


def deltas(positions):
    return [(round(b[0] - a[0]), round(b[1] - a[1])) for a, b in zip(positions, positions[1:])]


def pointer_over_window(phone, recorder):
    phone.send({"type": "pointer_move", "dx": 100, "dy": 100})
    wait_for(lambda: recorder.positions(), what="the pointer over the window")


def settled(recorder):
    seen = -1
    while seen != len(recorder.positions()):
        seen = len(recorder.positions())
        time.sleep(0.4)
    return len(recorder.positions())


def test_pointer_moves_arrive_as_the_deltas_x11_posts(recorder, gnome_agent, phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    start = settled(recorder) - 1

    mover = paired(phone_factory)  # a new connection starts from rest
    for _ in range(4):
        mover.send({"type": "pointer_move", "dx": 10, "dy": 0})
    for _ in range(4):
        mover.send({"type": "pointer_move", "dx": 0, "dy": 0})
    # The X11 and sway tests see the same: 12 + 17 + 19 + 19, then coasting 6 + 2 + 1 + 0.
    expected = [(12, 0), (17, 0), (19, 0), (19, 0), (6, 0), (2, 0), (1, 0)]
    wait_for(lambda: len(recorder.positions()) - start > len(expected), what="the moves")
    assert deltas(recorder.positions()[start:]) == expected
    assert "Input: GNOME remote desktop" not in gnome_agent.stderr_text()  # said in the window only


def test_clicks_scroll_signs_and_a_drag_released_at_disconnect(recorder, gnome_agent, phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    phone.send({"type": "mouse_button", "button": "left", "action": "click"})
    phone.send({"type": "mouse_button", "button": "right", "action": "click"})
    wait_for(lambda: len(recorder.events("button")) >= 4, what="two clicks")
    assert [(e["button"], e["state"]) for e in recorder.events("button")] == [
        (BTN_LEFT, PRESSED), (BTN_LEFT, RELEASED), (BTN_RIGHT, PRESSED), (BTN_RIGHT, RELEASED)]

    # As on X11: dy > 0 is the wheel up (button 4), dx > 0 right (7); 6.5 steps make 6.
    phone.send({"type": "scroll", "dx": 0, "dy": 10})
    phone.send({"type": "scroll", "dx": 0, "dy": -10})
    phone.send({"type": "scroll", "dx": 10, "dy": 0})
    wait_for(lambda: sum(abs(e["steps"]) for e in recorder.events("discrete")) >= 18, what="three scrolls")
    # mutter hands the steps on one at a time; their signs and sums are the X11 backend's.
    steps = [(e["axis"], e["steps"]) for e in recorder.events("discrete")]
    assert steps == [(VERTICAL, -1)] * 6 + [(VERTICAL, 1)] * 6 + [(HORIZONTAL, 1)] * 6

    phone.send({"type": "mouse_button", "button": "left", "action": "down"})
    phone.send({"type": "pointer_move", "dx": 10, "dy": 10})
    wait_for(lambda: len(recorder.events("button")) >= 5, what="the press")
    phone.loop.run_until_complete(phone.ws.close())
    wait_for(lambda: len(recorder.events("button")) >= 6, what="the release at disconnect")
    assert [(e["button"], e["state"]) for e in recorder.events("button")][4:] == [
        (BTN_LEFT, PRESSED), (BTN_LEFT, RELEASED)]


def test_text_in_the_layout_arrives_exactly_and_the_rest_is_named(xvfb, recorder, gnome_agent, phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    phone.send({"type": "text_input", "text": "Hello, World!"})
    phone.send({"type": "key_tap", "key": "enter"})
    # The seat has no keyboard until the session's first key: the first text arrives whole all the same.
    wait_for(lambda: len(recorder.keys()) >= 14, what="every key")
    assert "".join(k["text"] for k in recorder.keys()[:13]) == "Hello, World!"
    assert recorder.keys()[13]["keysym"] == "Return"

    # The default layout ("us") has neither ü nor ß: they are left out, never typed as something
    # else, and named once in the log and in the window.
    before = len(recorder.keys())
    phone.send({"type": "text_input", "text": "Grüße"})
    phone.send({"type": "shortcut", "keys": ["cmd", "a"]})
    wait_for(lambda: len(recorder.keys()) >= before + 4, what="the typeable letters and the shortcut")
    typed = recorder.keys()[before:]
    assert "".join(k["text"] for k in typed[:3]) == "Gre"
    assert typed[3]["keysym"] == "a" and typed[3]["control"]
    wait_for(lambda: "cannot type ü ß" in gnome_agent.stderr_text(), what="the log's word")
    phone.send({"type": "text_input", "text": "ü"})
    time.sleep(0.5)
    assert gnome_agent.stderr_text().count("cannot type") == 1
    window = find_window(xvfb.display)
    window_checks.screenshot_when(xvfb.display, window, "window-gnome-untypeable",
                                  lambda s: s.ink(window_checks.NOTICE) >= 200, "the route's lines")


def test_closing_the_window_mid_drag_releases_the_button_and_ends_the_session(xvfb, recorder, gnome_agent,
                                                                           phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    phone.send({"type": "mouse_button", "button": "left", "action": "down"})
    wait_for(lambda: recorder.events("button"), what="the press")
    close_window(xvfb.display, find_window(xvfb.display))
    wait_for(lambda: gnome_agent.process.poll() is not None, 15, what="the agent to exit")
    assert gnome_agent.process.returncode == 0
    wait_for(lambda: len(recorder.events("button")) >= 2, what="the release at exit")
    assert [(e["button"], e["state"]) for e in recorder.events("button")] == [(BTN_LEFT, PRESSED), (BTN_LEFT, RELEASED)]
    assert "closing the session" not in gnome_agent.stderr_text()


def test_a_compositor_restart_is_noticed_and_a_new_session_made(mutter, gnome_agent, phone_factory):
    phone = paired(phone_factory)
    first = WaylandRecorder(mutter)
    try:
        # One of the two moves leaves the corner where the pointer is, whichever it is.
        phone.send({"type": "pointer_move", "dx": 100, "dy": 100})
        phone.send({"type": "pointer_move", "dx": -300, "dy": -300})
        wait_for(lambda: first.positions(), what="the pointer over the window")
    finally:
        first.stop()
    mutter.restart()
    second = WaylandRecorder(mutter)
    try:
        # The same phone goes on: its moves reach the new compositor through a new session.
        wait_for(lambda: (phone.send({"type": "pointer_move", "dx": 40, "dy": 40}) or second.positions()),
                 timeout=15, interval=0.5, what="the pointer in the restarted compositor")
    finally:
        second.stop()
    assert "the session ended" in gnome_agent.stderr_text()
    assert gnome_agent.process.poll() is None
