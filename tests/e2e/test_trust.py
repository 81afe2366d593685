"""Only phones the user allows in the agent's window may control the computer."""
import asyncio
import time

import pytest
import websockets

from conftest import (ARTIFACTS, approve_in_window, decline_in_window, find_window, pointer_position,
                      press_in_window, prompt_buttons, wait_for, window_pixels, xdotool)

CONNECT_FIRST = {"message": "Connect first", "type": "error"}
DECLINED = {"message": "Connection declined", "type": "error"}


def place_pointer(display, x, y):
    xdotool(display, "mousemove", str(x), str(y))
    wait_for(lambda: pointer_position(display) == (x, y), what=f"the pointer at {x},{y}")


def asks_the_user(phone, name):
    """Says hello as a phone the agent does not know: nothing comes back, and input is refused.
    The refusal is the first reply, so no connected reply came before it."""
    phone.send({"type": "hello", "device_name": name})
    phone.send({"type": "pointer_move", "dx": 30, "dy": 30})
    assert phone.recv() == CONNECT_FIRST


def save_prompt_screenshot(display, name):
    """Keeps a screenshot of the window with its prompt for a person to look at."""
    window = find_window(display)
    wait_for(lambda: prompt_buttons(display, window), what="the prompt on screen")
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    path = ARTIFACTS / f"{name}.png"
    window_pixels(display, window, save_as=path)
    return path


def test_a_new_phone_controls_nothing_until_return_is_pressed_in_the_window(xvfb, start_agent, phone_factory):
    start_agent()
    place_pointer(xvfb.display, 800, 300)
    phone = phone_factory()
    asks_the_user(phone, "Pixel")
    save_prompt_screenshot(xvfb.display, "approval-prompt")
    assert pointer_position(xvfb.display) == (800, 300)

    approve_in_window(xvfb.display)
    assert phone.recv()["type"] == "connected"
    phone.send({"type": "pointer_move", "dx": 10, "dy": 10})
    wait_for(lambda: pointer_position(xvfb.display) != (800, 300), what="the allowed phone's move")

    # The Allow was for that connection: another one with the same address and name is asked.
    again = phone_factory()
    asks_the_user(again, "Pixel")
    window = find_window(xvfb.display)
    wait_for(lambda: "waiting" in xdotool(xvfb.display, "getwindowname", window), 20, what="a new prompt")


def test_decline_tells_the_phone_and_closes_and_it_may_ask_again(xvfb, start_agent, phone_factory):
    start_agent()
    phone = phone_factory()
    asks_the_user(phone, "Nokia")
    decline_in_window(xvfb.display)
    assert phone.recv() == DECLINED
    with pytest.raises(websockets.exceptions.ConnectionClosedOK):
        phone.recv()
    assert phone.ws.close_code == 1000

    # For a while, the same address is declined at once, without a prompt, whatever the name.
    for name in ("Nokia", "Nokia 2"):
        declined_again = phone_factory()
        declined_again.send({"type": "hello", "device_name": name})
        assert declined_again.recv(timeout=2) == DECLINED
        with pytest.raises(websockets.exceptions.ConnectionClosedOK):
            declined_again.recv()
    time.sleep(10)  # the decline is forgotten

    # Return declines too once the keyboard focus has moved from Allow to Decline.
    again = phone_factory()
    asks_the_user(again, "Nokia 2")
    window = find_window(xvfb.display)
    wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt on screen")
    press_in_window(xvfb.display, "Right")
    approve_in_window(xvfb.display)
    assert again.recv() == DECLINED
    time.sleep(10)

    # Each prompt starts with the focus on Allow.
    third = phone_factory()
    asks_the_user(third, "Nokia 3")
    approve_in_window(xvfb.display)
    assert third.recv()["type"] == "connected"


def test_each_phone_is_allowed_on_its_own(xvfb, start_agent, phone_factory):
    start_agent()
    allowed = phone_factory()
    assert allowed.hello("Pixel")["type"] == "connected"
    other = phone_factory()
    asks_the_user(other, "Galaxy")
    # The allowed phone goes on meanwhile.
    allowed.send({"type": "text_input", "text": "x"})
    allowed.send("{")
    assert allowed.recv()["message"].startswith("Invalid message: ")
    assert other.no_reply(0.3)

    approve_in_window(xvfb.display)
    assert other.recv()["type"] == "connected"
    # Another name from the same address is another phone.
    third = phone_factory()
    asks_the_user(third, "Galaxy Tab")


def test_an_answer_in_the_first_moments_of_a_prompt_does_not_count(xvfb, start_agent, phone_factory):
    start_agent()
    phone = phone_factory()
    asked_at = time.monotonic()
    phone.send({"type": "hello", "device_name": "Pixel"})
    # Return is pressed again and again from the moment the phone asks; only a press made once
    # the prompt has been on screen for 0.8 s counts.
    reply = None
    while reply is None and time.monotonic() < asked_at + 20:
        press_in_window(xvfb.display, "Return")
        try:
            reply = phone.recv(timeout=0.05)
        except asyncio.TimeoutError:
            pass
    answered_at = time.monotonic()
    assert reply is not None and reply["type"] == "connected"
    assert answered_at - asked_at >= 0.8


FOCUS_RING = (192, 222, 255)  # the keyboard focus ring


def ring_pixels(display, window, centre, left=60, right=60, half_height=30):
    """Pixels in the focus ring's colour around a button's centre, from left of it to right of it."""
    width, _, data = window_pixels(display, window)
    x0, y0 = centre
    return sum(1 for y in range(y0 - half_height, y0 + half_height)
               for x in range(max(0, x0 - left), x0 + right)
               if tuple(data[3 * (y * width + x):3 * (y * width + x) + 3]) == FOCUS_RING)


def test_the_focus_ring_stays_on_allow_after_a_click_and_return_does_what_it_shows(
        xvfb, start_agent, phone_factory):
    start_agent()
    window = find_window(xvfb.display)
    xdotool(xvfb.display, "mousemove", "--window", window, "1", "1")
    phone = phone_factory()
    asks_the_user(phone, "Moto")

    def settled_buttons():
        # The same buttons in two frames apart: the prompt has been laid out.
        first = prompt_buttons(xvfb.display, window)
        time.sleep(0.3)
        return first if first and first == prompt_buttons(xvfb.display, window) else None

    allow, decline = wait_for(settled_buttons, what="the prompt's buttons")
    # A click on the panel's empty right edge, then the pointer resting on Decline.
    xdotool(xvfb.display, "mousemove", "--window", window, "550", str(allow[1] + 120), "click", "1")
    xdotool(xvfb.display, "mousemove", "--window", window, str(decline[0]), str(decline[1]))
    wait_for(lambda: ring_pixels(xvfb.display, window, allow) > 50, what="the ring on Allow")
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    window_pixels(xvfb.display, window, save_as=ARTIFACTS / "prompt-focus-after-click.png")
    # Not reaching left to Allow's ring: a ring round Decline would still show above, below and right of it.
    assert ring_pixels(xvfb.display, window, decline, left=25, right=50) < 10
    time.sleep(1.0)
    press_in_window(xvfb.display, "Return")
    assert phone.recv()["type"] == "connected"


from test_single_instance import desktop_with_window_manager, window_state  # noqa: E402,F401  (fixture)


@pytest.mark.parametrize("window_was", ["behind", "minimized", "hidden"])
def test_a_prompt_never_takes_the_keyboard_and_a_return_typed_elsewhere_allows_no_one(
        desktop_with_window_manager, start_agent, phone_factory, tmp_path, window_was):
    import os
    import subprocess
    display = desktop_with_window_manager.display
    start_agent(display=display)
    window = find_window(display)
    typed = tmp_path / "typed.txt"
    xterm = subprocess.Popen(["xterm", "-geometry", "60x8+200+200", "-title", "elsewhere", "-e", "sh", "-c",
                              f"stty -echo; exec cat > {typed}"], env={**os.environ, "DISPLAY": display},
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        terminal = wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", "^elsewhere$").split(),
                            what="the xterm")[0]
        if window_was == "minimized":
            xdotool(display, "windowminimize", "--sync", window)
            wait_for(lambda: "Iconic" in window_state(display, window), what="the window to be minimized")
        elif window_was == "hidden":
            xdotool(display, "windowunmap", "--sync", window)
        xdotool(display, "windowactivate", "--sync", terminal)
        wait_for(lambda: xdotool(display, "getactivewindow").strip() == terminal, what="the xterm to have the focus")

        phone = phone_factory()
        phone.send({"type": "hello", "device_name": "Stranger"})
        wait_for(lambda: "waiting" in xdotool(display, "getwindowname", window), 20, what="the prompt")
        hints = subprocess.run(["xprop", "-id", window, "WM_HINTS"], env={**os.environ, "DISPLAY": display},
                               capture_output=True, text=True, timeout=10).stdout
        assert "urgency" in hints.lower(), hints
        time.sleep(1.5)  # well past the moment a prompt starts taking answers
        assert xdotool(display, "getactivewindow").strip() == terminal, "the prompt took the keyboard"
        # The user, still typing in the terminal, presses Return there.
        xdotool(display, "key", "Return")
        wait_for(lambda: typed.exists() and typed.read_text() == "\n", what="the Return in the terminal")
        assert phone.no_reply(1.5)
        assert "waiting" in xdotool(display, "getwindowname", window)
        if window_was == "hidden":
            assert xdotool(display, "search", "--onlyvisible", "--name", "^Tovarek").split(), "not shown"
    finally:
        xterm.terminate()
        xterm.wait(timeout=5)
