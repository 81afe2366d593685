"""The phone's input reaches the real X server and the recording osascript / screencapture."""
import ctypes
import ctypes.util
import re
import time

from conftest import pointer_position, wait_for, xdotool

KEY_CODE = 'tell application "System Events" to key code '
KEYSTROKE = 'tell application "System Events" to keystroke '
BUTTON1_MASK = 1 << 8


def button_mask(display):
    """The X pointer's button state bits, read with XQueryPointer through libX11."""
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(display.encode())
    assert dpy, f"cannot open {display}"
    try:
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        ints = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        xlib.XQueryPointer(dpy, xlib.XDefaultRootWindow(dpy), ctypes.byref(root), ctypes.byref(child),
                           *[ctypes.byref(i) for i in ints], ctypes.byref(mask))
        return mask.value
    finally:
        xlib.XCloseDisplay(dpy)


def paired_phone(phone_factory):
    phone = phone_factory()
    assert phone.hello()["type"] == "connected"
    return phone


def place_pointer(display, x, y):
    xdotool(display, "mousemove", str(x), str(y))
    wait_for(lambda: pointer_position(display) == (x, y), what=f"the pointer at {x},{y}")


def test_pointer_moves_are_smoothed_accelerated_and_coast(xvfb, start_agent, phone_factory):
    start_agent()
    place_pointer(xvfb.display, 400, 300)
    phone = paired_phone(phone_factory)
    for _ in range(4):
        phone.send({"type": "pointer_move", "dx": 10, "dy": 0})
    # 12 + 17 + 19 + 19 points.
    wait_for(lambda: pointer_position(xvfb.display) == (467, 300), what="the accelerated moves")
    for _ in range(4):
        phone.send({"type": "pointer_move", "dx": 0, "dy": 0})
    # Coasting on zero deltas: 6 + 2 + 1 + 0.
    wait_for(lambda: pointer_position(xvfb.display) == (476, 300), what="the coasting moves")

    # A new connection starts from rest; positive dy moves down, negative up.
    other = paired_phone(phone_factory)
    other.send({"type": "pointer_move", "dx": -1, "dy": -10})
    wait_for(lambda: pointer_position(xvfb.display) == (475, 288), what="the second phone's move")


def test_held_left_button_turns_moves_into_a_drag(xvfb, start_agent, phone_factory):
    start_agent()
    place_pointer(xvfb.display, 200, 200)
    phone = paired_phone(phone_factory)
    phone.send({"type": "mouse_button", "button": "left", "action": "down"})
    for _ in range(2):
        phone.send({"type": "pointer_move", "dx": 10, "dy": 10})
    wait_for(lambda: pointer_position(xvfb.display) == (231, 231), what="the drag")
    assert button_mask(xvfb.display) & BUTTON1_MASK
    phone.send({"type": "mouse_button", "button": "left", "action": "up"})
    wait_for(lambda: not button_mask(xvfb.display) & BUTTON1_MASK, what="the release")

    # A phone that goes away mid-drag leaves no button held.
    phone.send({"type": "mouse_button", "button": "left", "action": "down"})
    wait_for(lambda: button_mask(xvfb.display) & BUTTON1_MASK, what="the second press")
    phone.loop.run_until_complete(phone.ws.close())
    wait_for(lambda: not button_mask(xvfb.display) & BUTTON1_MASK, what="the release at disconnect")


def test_keys_text_and_system_actions_run_their_scripts_in_order(start_agent, phone_factory):
    agent = start_agent(extra_env={"TOVAREK_FAKE_MUTED": "TRUE"})
    phone = paired_phone(phone_factory)
    messages = [
        {"type": "key_tap", "key": "Enter"},
        {"type": "key_tap", "key": "A"},
        {"type": "key_tap", "key": "F5"},  # refused: nothing runs
        {"type": "shortcut", "keys": ["Cmd", "Shift", "Tab"]},
        {"type": "shortcut", "keys": ["cmd", "c"]},
        {"type": "text_input", "text": 'Say "hi" \\ now'},
        {"type": "delete_backward", "count": 2},
        {"type": "zoom", "delta": 100},
        {"type": "system_action", "action": "mission_control"},
        {"type": "system_action", "action": "do_not_disturb"},
        {"type": "system_action", "action": "volume_up"},
        {"type": "system_action", "action": "volume_mute"},
    ]
    for message in messages:
        phone.send(message)
    zoom_in = KEY_CODE + "24 using {option down, command down}"
    expected = [
        KEY_CODE + "36",
        KEYSTROKE + '"a"',
        KEY_CODE + "48 using {command down, shift down}",
        KEYSTROKE + '"c" using {command down}',
        KEYSTROKE + '"Say \\"hi\\" \\\\ now"',
        KEY_CODE + "51",
        KEY_CODE + "51",
        zoom_in, zoom_in, zoom_in,
        KEY_CODE + "126 using {control down}",
        KEYSTROKE + '"d" using {command down, option down, control down}',
        KEY_CODE + "72",
        "output muted of (get volume settings)",
        "set volume without output muted",
    ]
    wait_for(lambda: len(agent.recorded()) >= len(expected), what="every script")
    assert agent.recorded() == [["osascript", "-e", script] for script in expected]


def test_a_long_text_arrives_whole_in_bounded_scripts(start_agent, phone_factory):
    agent = start_agent()
    phone = paired_phone(phone_factory)
    text = ('Привет, "мир" \\ 😀 ' * 8000)[:200 * 1024]
    phone.send({"type": "text_input", "text": text})
    phone.send({"type": "key_tap", "key": "enter"})  # after every piece
    wait_for(lambda: agent.recorded()[-1:] == [["osascript", "-e", KEY_CODE + "36"]], 30, what="the whole text")
    scripts = [run[2] for run in agent.recorded()[:-1]]
    assert len(scripts) > 1
    assert all(len(script.encode()) <= 16 * 1024 and script.startswith(KEYSTROKE + '"') for script in scripts)
    literals = [script[len(KEYSTROKE) + 1:-1] for script in scripts]
    assert "".join(re.sub(r'\\(.)', r"\1", literal, flags=re.S) for literal in literals) == text


def test_screenshot_runs_screencapture_into_the_pictures_folder(start_agent, phone_factory):
    agent = start_agent()
    phone = paired_phone(phone_factory)
    before = time.localtime()
    phone.send({"type": "system_action", "action": "screenshot"})
    wait_for(agent.recorded, what="the screencapture run")
    after = time.localtime()
    [run] = agent.recorded()
    assert run[:2] == ["screencapture", "-x"]
    stamps = {time.strftime("%Y-%m-%d %H-%M-%S", t) for t in (before, after)}
    assert run[2] in [f"{agent.home}/Pictures/Screenshot {stamp}.png" for stamp in stamps], run[2]
