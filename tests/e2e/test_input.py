"""The phone's input reaches the real X server (pointer and keys, posted by the agent itself) and the
recording osascript (the mute toggle only) and screencapture."""
import ctypes
import ctypes.util
import time

from conftest import pointer_position, wait_for, xdotool
from xkeys import CONTROL_MASK, MOD1_MASK, SHIFT_MASK, Recorder, settle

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


def test_keys_arrive_in_an_x_client_and_start_no_process(xvfb, start_agent, phone_factory):
    # The recording osascript is first on PATH: only the mute toggle may reach it.
    agent = start_agent(extra_env={"TOVAREK_FAKE_MUTED": "TRUE"})
    # Started after the agent so that the agent's window cannot take the focus from it.
    recorder = Recorder(xvfb.display)
    try:
        phone = paired_phone(phone_factory)
        messages = [
            {"type": "key_tap", "key": "Enter"},
            {"type": "key_tap", "key": "A"},
            {"type": "key_tap", "key": "F5"},  # refused: nothing is sent
            {"type": "shortcut", "keys": ["Cmd", "Shift", "Tab"]},
            {"type": "shortcut", "keys": ["cmd", "c"]},
            {"type": "text_input", "text": 'Say "hi" \\ now'},
            {"type": "delete_backward", "count": 2},
            {"type": "zoom", "delta": 100},
            {"type": "system_action", "action": "mission_control"},
            {"type": "system_action", "action": "do_not_disturb"},
            {"type": "system_action", "action": "volume_up"},
        ]
        for message in messages:
            phone.send(message)
        mods = CONTROL_MASK | SHIFT_MASK | MOD1_MASK
        # (keysym typed, modifiers held)
        expected = [("Return", 0), ("a", 0), ("ISO_Left_Tab", CONTROL_MASK | SHIFT_MASK), ("c", CONTROL_MASK)]
        expected += [(None, None)] * len('Say "hi" \\ now')
        expected += [("BackSpace", 0)] * 2
        # Zoom steps on Linux: Control with plus, which the keymap types with Shift.
        expected += [("plus", CONTROL_MASK | SHIFT_MASK)] * 3
        expected += [("Up", CONTROL_MASK), ("d", CONTROL_MASK | MOD1_MASK), ("XF86AudioRaiseVolume", 0)]
        settle(lambda: len(recorder.keys()) >= len(expected))
        keys = recorder.keys()
        assert len(keys) == len(expected), keys
        text = keys[4:4 + len('Say "hi" \\ now')]
        assert "".join(k["text"] for k in text) == 'Say "hi" \\ now'
        for key, (keysym, state) in zip(keys, expected):
            if keysym is not None:
                assert (key["keysym"], key["state"] & mods) == (keysym, state), key
        assert agent.recorded() == []

        phone.send({"type": "system_action", "action": "volume_mute"})
        mute = [["osascript", "-e", "output muted of (get volume settings)"],
                ["osascript", "-e", "set volume without output muted"]]
        wait_for(lambda: len(agent.recorded()) >= 2, what="the mute scripts")
        assert agent.recorded() == mute
    finally:
        recorder.stop()


def test_control_characters_are_left_out_and_delete_names_no_key(xvfb, start_agent, phone_factory):
    agent = start_agent()
    recorder = Recorder(xvfb.display)
    try:
        phone = paired_phone(phone_factory)
        phone.send({"type": "text_input", "text": "bell\u0007here\u0001 end."})
        phone.send({"type": "key_tap", "key": "\u0001"})  # nothing left to type
        # "delete" is the Mac's label of backspace: like any name without a key, nothing is
        # pressed and nothing is answered.
        phone.send({"type": "key_tap", "key": "delete"})
        phone.send({"type": "key_tap", "key": "Delete"})
        assert phone.no_reply(1.0)
        # The page's Del key, under its own name.
        phone.send({"type": "key_tap", "key": "forward_delete"})
        phone.send({"type": "key_tap", "key": "enter"})
        settle(lambda: recorder.keys()[-1:] and recorder.keys()[-1]["keysym"] == "Return")
        keys = recorder.keys()
        assert "".join(k["text"] for k in keys[:-2]) == "bellhere end."
        assert [k["keysym"] for k in keys[-2:]] == ["Delete", "Return"]
        assert phone.no_reply(0.5)
        # Said once, naming what was left out.
        log = [line for line in agent.stderr_text().splitlines() if "U+0007" in line or "U+0001" in line]
        assert len(log) == 1 and "U+0007" in log[0] and "U+0001" in log[0], log
    finally:
        recorder.stop()


def test_a_long_text_arrives_whole_in_order(xvfb, start_agent, phone_factory):
    agent = start_agent()
    recorder = Recorder(xvfb.display)
    try:
        phone = paired_phone(phone_factory)
        # Two pieces of at most 16 KiB, with characters the keymap lacks.
        text = ('Привет, "мир" \\ ok ' * 2000)[:36 * 1024 // 2]
        phone.send({"type": "text_input", "text": text})
        phone.send({"type": "key_tap", "key": "enter"})  # after every piece
        settle(lambda: recorder.keys()[-1:] and recorder.keys()[-1]["keysym"] == "Return", 90)
        assert recorder.text() == text + "\r"
        assert agent.recorded() == []
    finally:
        recorder.stop()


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
