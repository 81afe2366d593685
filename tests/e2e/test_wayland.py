"""The agent's pointer and keys reach native Wayland windows by either Wayland route: on a wlroots
compositor (sway) through the virtual pointer and keyboard protocols, and on GNOME (a headless
mutter with a private session bus) through mutter's remote desktop session, which asks the user
nothing. Each behaviour the routes share runs once per route; the others name their route. On a
compositor without the protocols the agent says so and goes on through X11."""
import os
import subprocess
import time

import pytest

import test_window as window_checks
from conftest import BUILD_DIR, close_window, find_window, wait_for
from wayland import Compositor, WaylandRecorder, require
from xkeys import Recorder as XRecorder

BTN_LEFT, BTN_RIGHT = 0x110, 0x111
PRESSED, RELEASED = 1, 0
VERTICAL, HORIZONTAL = 0, 1
TEXT = "Grüße, мир 日本語 €"
KEY_DRIVER = BUILD_DIR / "tests" / "key_driver"

# Each route's compositor and the programs it needs.
ROUTES = {"sway": ("sway", "Xwayland"), "mutter": ("mutter", "dbus-daemon")}

# Phone scrolls follow the X11 backend: dy > 0 is its wheel up (button 4), dx > 0 right (7); 6.5
# steps make 6, and the half left over counts towards the next. sway hands each scroll on whole,
# mutter one step at a time; the signs and sums are the same.
SCROLL_STEPS = {
    "sway": [(VERTICAL, -6), (VERTICAL, 6), (HORIZONTAL, 6)],
    "mutter": [(VERTICAL, -1)] * 6 + [(VERTICAL, 1)] * 6 + [(HORIZONTAL, 1)] * 6,
}


def on(*routes):
    """Runs a test on the named routes only; a test without it runs on every route."""
    def mark(test):
        test.routes = routes
        return test
    return mark


def pytest_generate_tests(metafunc):
    # Per test, not per module: the tests keep the file's order, each on its routes in turn.
    if "compositor" in metafunc.fixturenames:
        metafunc.parametrize("compositor", getattr(metafunc.function, "routes", tuple(ROUTES)), indirect=True)


@pytest.fixture(scope="module")
def compositors():
    """Each route's compositor, started when a test first asks for it and stopped with the module."""
    started = {}

    def get(kind):
        if kind not in started:
            require(*ROUTES[kind])
            started[kind] = Compositor(kind)
        return started[kind]
    yield get
    for running in started.values():
        running.stop()


@pytest.fixture
def compositor(request, compositors):
    return compositors(request.param)


@pytest.fixture
def recorder(compositor):
    window = WaylandRecorder(compositor)
    yield window
    window.stop()


@pytest.fixture
def agent(compositor, start_agent):
    """The agent choosing its route by itself on the compositor's session; its own window stays on
    the test's Xvfb."""
    env = compositor.env()
    if compositor.kind == "mutter":
        env["XDG_SESSION_TYPE"] = "wayland"
    return start_agent(fakes=False, extra_env=env)


def paired(phone_factory):
    phone = phone_factory()
    assert phone.hello()["type"] == "connected"
    return phone


def deltas(positions):
    return [(round(b[0] - a[0]), round(b[1] - a[1])) for a, b in zip(positions, positions[1:])]


def pointer_over_window(phone, recorder):
    # Away from the output's edges first, where the compositor would stop the pointer.
    phone.send({"type": "pointer_move", "dx": 100, "dy": 100})
    wait_for(lambda: recorder.positions(), what="the pointer over the window")


def settled(recorder, after=0):
    """Waits for more than `after` pointer positions, then until none has come for 0.4 s; returns
    the positions."""
    wait_for(lambda: len(recorder.positions()) > after, 20, what="the pointer to move")
    seen = -1
    while seen != len(recorder.positions()):
        seen = len(recorder.positions())
        time.sleep(0.4)
    return recorder.positions()


def test_pointer_moves_arrive_as_the_deltas_x11_posts(recorder, agent, phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    start = len(settled(recorder)) - 1

    mover = paired(phone_factory)  # a new connection starts from rest
    for _ in range(4):
        mover.send({"type": "pointer_move", "dx": 10, "dy": 0})
    for _ in range(4):
        mover.send({"type": "pointer_move", "dx": 0, "dy": 0})
    # The X11 test sees the same: 12 + 17 + 19 + 19, then coasting 6 + 2 + 1 + 0.
    expected = [(12, 0), (17, 0), (19, 0), (19, 0), (6, 0), (2, 0), (1, 0)]
    wait_for(lambda: len(recorder.positions()) - start > len(expected), what="the moves")
    other = paired(phone_factory)
    other.send({"type": "pointer_move", "dx": -1, "dy": -10})
    wait_for(lambda: len(recorder.positions()) - start > len(expected) + 1, what="the second phone's move")
    assert deltas(recorder.positions()[start:]) == expected + [(-1, -12)]
    assert "Input: GNOME remote desktop" not in agent.stderr_text()  # said in the window only


def test_clicks_scroll_signs_and_a_drag_released_at_disconnect(compositor, recorder, agent, phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    phone.send({"type": "mouse_button", "button": "left", "action": "click"})
    phone.send({"type": "mouse_button", "button": "right", "action": "click"})
    wait_for(lambda: len(recorder.events("button")) >= 4, what="two clicks")
    assert [(e["button"], e["state"]) for e in recorder.events("button")] == [
        (BTN_LEFT, PRESSED), (BTN_LEFT, RELEASED), (BTN_RIGHT, PRESSED), (BTN_RIGHT, RELEASED)]

    phone.send({"type": "scroll", "dx": 0, "dy": 10})
    phone.send({"type": "scroll", "dx": 0, "dy": -10})
    phone.send({"type": "scroll", "dx": 10, "dy": 0})
    wait_for(lambda: sum(abs(e["steps"]) for e in recorder.events("discrete")) >= 18, what="three scrolls")
    assert [(e["axis"], e["steps"]) for e in recorder.events("discrete")] == SCROLL_STEPS[compositor.kind]
    assert all((e["value"] < 0) == (s["steps"] < 0)
               for e, s in zip(recorder.events("axis"), recorder.events("discrete")))

    # A drag: the button stays down through the moves, and a phone that goes away releases it.
    phone.send({"type": "mouse_button", "button": "left", "action": "down"})
    phone.send({"type": "pointer_move", "dx": 10, "dy": 10})
    wait_for(lambda: len(recorder.events("button")) >= 5, what="the press")
    moves_before = len(recorder.events("motion"))
    wait_for(lambda: len(recorder.events("motion")) > moves_before or recorder.events("motion"), what="the drag")
    phone.loop.run_until_complete(phone.ws.close())
    wait_for(lambda: len(recorder.events("button")) >= 6, what="the release at disconnect")
    assert [(e["button"], e["state"]) for e in recorder.events("button")][4:] == [
        (BTN_LEFT, PRESSED), (BTN_LEFT, RELEASED)]


def test_closing_the_window_mid_drag_releases_the_button_and_ends_the_session(xvfb, recorder, agent,
                                                                           phone_factory):
    phone = paired(phone_factory)
    pointer_over_window(phone, recorder)
    phone.send({"type": "mouse_button", "button": "left", "action": "down"})
    wait_for(lambda: recorder.events("button"), what="the press")
    close_window(xvfb.display, find_window(xvfb.display))
    wait_for(lambda: agent.process.poll() is not None, 15, what="the agent to exit")
    assert agent.process.returncode == 0
    wait_for(lambda: len(recorder.events("button")) >= 2, what="the release at exit")
    assert [(e["button"], e["state"]) for e in recorder.events("button")] == [(BTN_LEFT, PRESSED), (BTN_LEFT, RELEASED)]
    assert "closing the session" not in agent.stderr_text()


@on("sway")
def test_moves_queued_behind_typing_land_where_the_same_moves_one_by_one_land(recorder, agent, phone_factory):
    # While the worker types a character the keymap lacks (it waits for applications to read the
    # borrowed keymap) a phone's moves pile up and go out as one batch, larger than the part of
    # it the agent lets wait in the connection's buffer at once.
    moves = 150

    # Each stage waits for its moves to arrive, then for the pointer to rest: the typing alone
    # may hold the worker longer than the pointer's rest.
    first = paired(phone_factory)
    pointer_over_window(first, recorder)
    seen = settled(recorder)
    start = seen[-1]

    batched = paired(phone_factory)
    batched.send({"type": "text_input", "text": "ж"})
    for _ in range(moves):
        batched.send({"type": "pointer_move", "dx": 1, "dy": 0})
    seen = settled(recorder, after=len(seen))
    middle = seen[-1]

    one_by_one = paired(phone_factory)
    for _ in range(moves):
        one_by_one.send({"type": "pointer_move", "dx": 1, "dy": 0})
        time.sleep(0.005)
    end = settled(recorder, after=len(seen))[-1]
    assert middle[0] - start[0] > moves / 2
    assert (round(middle[0] - start[0]), round(middle[1] - start[1])) == \
        (round(end[0] - middle[0]), round(end[1] - middle[1]))


@on("sway")
def test_text_in_any_script_arrives_exactly_and_the_keymap_comes_back(recorder, agent, phone_factory):
    wait_for(lambda: recorder.events("focus"), what="the keyboard focus")
    normal = wait_for(lambda: recorder.events("keymap"), what="the keyboard's keymap")[-1]
    phone = paired(phone_factory)
    phone.send({"type": "text_input", "text": TEXT})
    phone.send({"type": "key_tap", "key": "enter"})
    phone.send({"type": "shortcut", "keys": ["cmd", "a"]})
    wait_for(lambda: len(recorder.keys()) >= len(TEXT) + 2, what="every key")
    keys = recorder.keys()
    assert "".join(k["text"] for k in keys[:len(TEXT)]) == TEXT
    assert keys[len(TEXT)]["keysym"] == "Return"
    assert keys[-1]["keysym"] == "a" and keys[-1]["control"]
    # The generated keymap was only lent: the normal one is in force again.
    last = recorder.events("keymap")[-1]
    assert (last["layout"], last["keys"]) == (normal["layout"], normal["keys"])
    assert len(recorder.events("keymap")) > 1


@on("mutter")
def test_text_in_the_layout_arrives_exactly_and_the_rest_is_named(xvfb, recorder, agent, phone_factory):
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
    wait_for(lambda: "cannot type ü ß" in agent.stderr_text(), what="the log's word")
    phone.send({"type": "text_input", "text": "ü"})
    time.sleep(0.5)
    assert agent.stderr_text().count("cannot type") == 1
    window = find_window(xvfb.display)
    window_checks.screenshot_when(xvfb.display, window, "window-gnome-untypeable",
                                  lambda s: s.ink(window_checks.NOTICE) >= 200, "the route's lines")


@on("sway")
def test_two_phones_typing_at_once_lose_nothing(recorder, agent, phone_factory):
    wait_for(lambda: recorder.events("focus"), what="the keyboard focus")
    first, second = paired(phone_factory), paired(phone_factory)
    words = 12
    for i in range(words):
        first.send({"type": "text_input", "text": f"a{i}ü "})
        second.send({"type": "text_input", "text": f"ж{i}€ "})
    expected = sum(len(f"a{i}ü ") + len(f"ж{i}€ ") for i in range(words))
    wait_for(lambda: len(recorder.keys()) >= expected, timeout=60, what="both phones' text")
    typed = recorder.text().split()
    assert [w for w in typed if w.startswith("a")] == [f"a{i}ü" for i in range(words)]
    assert [w for w in typed if w.startswith("ж")] == [f"ж{i}€" for i in range(words)]
    assert len(typed) == 2 * words


@on("sway")
def test_text_reaches_an_x_application_under_xwayland(compositor, agent, phone_factory):
    assert compositor.x_display, "sway started no Xwayland"
    x_recorder = XRecorder(compositor.x_display)
    try:
        phone = paired(phone_factory)
        phone.send({"type": "text_input", "text": TEXT})
        wait_for(lambda: len(x_recorder.keys()) >= len(TEXT), timeout=30, what="the text in the X client")
        assert x_recorder.text() == TEXT
    finally:
        x_recorder.stop()


@on("sway")
def test_a_short_lived_device_types_through_its_own_virtual_keyboard(compositor, recorder):
    """The agent's input device, made and dropped for one action, still delivers every key."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **compositor.env()}
    done = subprocess.run([str(KEY_DRIVER), "text", TEXT], env=env, capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    wait_for(lambda: len(recorder.keys()) >= len(TEXT), what="the device's text")
    assert recorder.text() == TEXT
    # A key code: Return, through the seat's normal keymap.
    done = subprocess.run([str(KEY_DRIVER), "key", "36"], env=env, capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    wait_for(lambda: len(recorder.keys()) > len(TEXT), what="the device's Return")
    assert recorder.keys()[-1]["keysym"] == "Return"


def test_modifiers_held_around_a_click_reach_the_application_and_go_after(compositor, recorder):
    """A Control-Shift-click, as the page's sticky modifiers ask for one: the application sees both
    modifiers on the press and the release, and the next click comes without them."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **compositor.env()}
    if compositor.kind == "mutter":
        env["XDG_SESSION_TYPE"] = "wayland"
    for by, modifiers in (("100,100", ["control", "shift"]), ("5,5", [])):
        done = subprocess.run([str(KEY_DRIVER), "click", by, *modifiers], env=env, capture_output=True, text=True,
                              timeout=30)
        assert done.returncode == 0, done.stderr
    wait_for(lambda: len(recorder.events("button")) >= 4, what="the two clicks")
    seen = "\n".join(str(e) for e in recorder.events() if e["ev"] != "motion")
    assert [(e["state"], e["mods"]) for e in recorder.events("button")] == [
        (PRESSED, ["Control", "Shift"]), (RELEASED, ["Control", "Shift"]), (PRESSED, []), (RELEASED, [])], seen


# Last of its route: it restarts the module's compositor.
@on("mutter")
def test_a_compositor_restart_is_noticed_and_a_new_session_made(compositor, agent, phone_factory):
    phone = paired(phone_factory)
    first = WaylandRecorder(compositor)
    try:
        # One of the two moves leaves the corner where the pointer is, whichever it is.
        phone.send({"type": "pointer_move", "dx": 100, "dy": 100})
        phone.send({"type": "pointer_move", "dx": -300, "dy": -300})
        wait_for(lambda: first.positions(), what="the pointer over the window")
    finally:
        first.stop()
    compositor.restart()
    second = WaylandRecorder(compositor)
    try:
        # The same phone goes on: its moves reach the new compositor through a new session.
        wait_for(lambda: (phone.send({"type": "pointer_move", "dx": 40, "dy": 40}) or second.positions()),
                 timeout=15, interval=0.5, what="the pointer in the restarted compositor")
    finally:
        second.stop()
    assert "the session ended" in agent.stderr_text()
    assert agent.process.poll() is None


def test_a_compositor_without_the_protocols_gets_a_notice_and_no_crash(xvfb, start_agent, phone_factory):
    require("weston")
    weston = Compositor("weston")
    try:
        agent = start_agent(fakes=True, extra_env=weston.env())
        window = find_window(xvfb.display)
        wait_for(lambda: "reach only X11 applications" in agent.stderr_text(), what="the agent's word")
        # The window says it too, in the notice's colours and with no button: nothing to grant.
        shot = window_checks.screenshot_when(xvfb.display, window, "window-x11-only-notice",
                                             lambda s: s.ink(window_checks.NOTICE) >= 200, "the X11-only notice")
        assert len(shot.lines(window_checks.BUTTON_FILL)) == 2
        # Input goes on through X11 (the test's Xvfb stands in for Xwayland). The phone is let in
        # first: the recorder's window would cover the prompt at the top of the agent's.
        phone = paired(phone_factory)
        keys = XRecorder(xvfb.display)
        try:
            phone.send({"type": "pointer_move", "dx": 5, "dy": 5})
            phone.send({"type": "text_input", "text": "x"})
            wait_for(lambda: keys.text() == "x", what="the key through X11")
        finally:
            keys.stop()
        assert agent.recorded() == []
        assert agent.process.poll() is None
    finally:
        weston.stop()
