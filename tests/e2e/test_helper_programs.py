"""The Linux osascript and screencapture helpers under Xvfb, and the agent's own X11 keys.

Keys are posted by key_driver, the agent's input device driven without a phone, and read back by
x_key_recorder, an X client that holds the focus and looks keys up as ordinary applications do,
and by a real xterm. The programs run directly from the build tree.
"""
import os
import subprocess

import pytest

from conftest import BUILD_DIR, wait_for
import signal
import threading

from xkeys import (CONTROL_MASK, CYRILLIC, GREEK, MOD1_MASK, SHIFT_MASK, Recorder, XtermCat, helper_env, keymap,
                   png_info, root_size, rotated_texts, settle)

OSASCRIPT = BUILD_DIR / "libexec" / "tovarek" / "osascript"
SCREENCAPTURE = BUILD_DIR / "libexec" / "tovarek" / "screencapture"
KEY_DRIVER = BUILD_DIR / "tests" / "key_driver"
TELL = 'tell application "System Events" to '
TRICKY_TEXT = 'Hé€ "x" \\ ok ÄЖ'


def osascript(display, *args, **extra_env):
    return subprocess.run([str(OSASCRIPT), *args], env=helper_env(display, **extra_env),
                          capture_output=True, text=True, timeout=30)


def press(display, code, *modifiers, **extra_env):
    """One key (a macOS key code) with modifiers, through the agent's input device."""
    return subprocess.run([str(KEY_DRIVER), "key", str(code), *modifiers], env=helper_env(display, **extra_env),
                          capture_output=True, text=True, timeout=30)


def type_text(display, text, *modifiers, **extra_env):
    return subprocess.run([str(KEY_DRIVER), "text", text, *modifiers], env=helper_env(display, **extra_env),
                          capture_output=True, text=True, timeout=30)


def screencapture(display, *args):
    return subprocess.run([str(SCREENCAPTURE), *args], env=helper_env(display),
                          capture_output=True, text=True, timeout=30)


def xmodmap(display, expression):
    subprocess.run(["xmodmap", "-e", expression], env=helper_env(display), check=True, timeout=10)


@pytest.fixture
def recorder(xvfb):
    rec = Recorder(xvfb.display)
    yield rec
    rec.stop()


def test_shortcut_arrives_with_control_and_shift(xvfb, recorder):
    result = press(xvfb.display, 48, "command", "shift")
    assert result.returncode == 0, result.stderr
    [tab] = recorder.wait_keys(1)
    assert tab["key"] == "Tab"
    assert tab["state"] & (CONTROL_MASK | SHIFT_MASK | MOD1_MASK) == CONTROL_MASK | SHIFT_MASK
    # Modifiers went down in order before the key.
    assert [p["key"] for p in recorder.presses()] == ["Control_L", "Shift_L", "Tab"]


def test_option_becomes_alt_and_fn_adds_nothing(xvfb, recorder):
    assert type_text(xvfb.display, "d", "option").returncode == 0
    assert press(xvfb.display, 126, "fn").returncode == 0
    d, up = recorder.wait_keys(2)
    assert (d["key"], d["state"] & MOD1_MASK) == ("d", MOD1_MASK)
    assert (up["key"], up["state"]) == ("Up", 0)


NAMED_KEYS = [
    (126, "Up"), (125, "Down"), (123, "Left"), (124, "Right"), (48, "Tab"), (53, "Escape"),
    (36, "Return"), (49, "space"), (51, "BackSpace"), (24, "equal"), (27, "minus"),
    (72, "XF86AudioRaiseVolume"), (73, "XF86AudioLowerVolume"), (144, "XF86MonBrightnessUp"),
    (145, "XF86MonBrightnessDown"), (100, "XF86AudioPlay"), (101, "XF86AudioNext"),
    (98, "XF86AudioPrev"),
]


def test_each_named_key_arrives_as_its_keysym(xvfb, recorder):
    for code, _ in NAMED_KEYS:
        result = press(xvfb.display, code)
        assert result.returncode == 0, (code, result.stderr)
    keys = recorder.wait_keys(len(NAMED_KEYS))
    assert [(p["key"], p["state"]) for p in keys] == [(name, 0) for _, name in NAMED_KEYS]


def test_key_absent_from_the_keymap_gets_a_spare_keycode(xvfb, recorder):
    line = next(l for l in keymap(xvfb.display).splitlines() if l.split("=")[1].split()[:1] == ["XF86AudioPrev"])
    keycode = line.split("=")[0].split()[1]
    xmodmap(xvfb.display, f"keycode {keycode} =")
    try:
        before = keymap(xvfb.display)
        assert "XF86AudioPrev" not in before
        assert press(xvfb.display, 98).returncode == 0
        [prev] = recorder.wait_keys(1)
        assert prev["key"] == "XF86AudioPrev"
        assert keymap(xvfb.display) == before
    finally:
        xmodmap(xvfb.display, line)


def test_text_arrives_exactly_and_the_keymap_is_restored(xvfb, recorder):
    before = keymap(xvfb.display)
    for _ in range(20):
        result = type_text(xvfb.display, TRICKY_TEXT)
        assert result.returncode == 0, result.stderr
    expected = TRICKY_TEXT * 20
    settle(lambda: len(recorder.text()) >= len(expected))
    assert recorder.text() == expected
    assert keymap(xvfb.display) == before


def test_text_longer_than_the_spare_keycodes_arrives_in_batches(xvfb, recorder):
    # More distinct characters outside the keymap than a bare Xvfb has spare keycodes.
    text = "абвгдежзийклмнопрстуфхцчшщъыьэюя АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ\n\tøæåØÆÅ"
    before = keymap(xvfb.display)
    assert type_text(xvfb.display, text).returncode == 0
    settle(lambda: len(recorder.text()) >= len(text))
    assert recorder.text() == text.replace("\n", "\r")
    assert keymap(xvfb.display) == before


def test_a_real_xterm_reads_the_text(xvfb, tmp_path):
    term = XtermCat(xvfb.display, tmp_path)
    try:
        before = keymap(xvfb.display)
        for _ in range(20):
            assert type_text(xvfb.display, TRICKY_TEXT + "\n").returncode == 0
        expected = (TRICKY_TEXT + "\n") * 20
        settle(lambda: len(term.text()) >= len(expected))
        assert term.text() == expected
        assert keymap(xvfb.display) == before
    finally:
        term.stop()


def test_devices_typing_at_once_lose_nothing(xvfb, tmp_path):
    # Two devices at a time (two phones), each text borrowing keycodes: without the keymap lock they
    # would rebind each other's keycodes and characters would come out wrong or not at all.
    term = XtermCat(xvfb.display, tmp_path)
    try:
        before = keymap(xvfb.display)
        texts = {CYRILLIC: rotated_texts(CYRILLIC, 20), GREEK: rotated_texts(GREEK, 20)}
        failures = []

        def type_all(lines):
            for line in lines:
                result = type_text(xvfb.display, line, XDG_RUNTIME_DIR=str(tmp_path))
                if result.returncode != 0:
                    failures.append(result.stderr)

        threads = [threading.Thread(target=type_all, args=(lines,)) for lines in texts.values()]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=120)
        assert failures == []
        total = sum(len(line) for lines in texts.values() for line in lines)
        settle(lambda: len(term.text()) >= total)
        typed = term.text()
        for alphabet, lines in texts.items():
            assert "".join(c for c in typed if c in alphabet) == "".join(lines).replace("\n", "")
        assert len(typed) == total
        assert keymap(xvfb.display) == before
    finally:
        term.stop()


def test_a_killed_typist_leaves_a_keymap_the_next_one_restores(xvfb, recorder, tmp_path):
    before = keymap(xvfb.display)
    # More distinct missing characters than one batch of spare keycodes holds: the device
    # spends a while between batches, with keycodes bound.
    text = (CYRILLIC + CYRILLIC.upper() + GREEK + GREEK.upper()) * 2
    helper = subprocess.Popen([str(KEY_DRIVER), "text", text],
                              env=helper_env(xvfb.display, XDG_RUNTIME_DIR=str(tmp_path)),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: keymap(xvfb.display) != before, 15, 0.02, what="the typist to borrow keycodes")
    finally:
        helper.send_signal(signal.SIGKILL)
        helper.wait(timeout=5)
    assert keymap(xvfb.display) != before
    assert any(p.stat().st_size > 0 for p in tmp_path.glob("tovarek-keymap-*.borrowed"))
    assert press(xvfb.display, 53, XDG_RUNTIME_DIR=str(tmp_path)).returncode == 0
    assert keymap(xvfb.display) == before


REFUSED = [
    # Key scripts, the well-formed ones too: the helper does the volume scripts only.
    ["-e", TELL + "key code 48 using {command down, shift down}"],
    ["-e", TELL + 'keystroke "a"'],
    ["-e", 'tell application "Finder" to key code 48'],
    ["-e", TELL + "key code 63"],
    ["-e", TELL + 'keystroke "abc" using {hyper down}'],
    ["-e", TELL + 'keystroke "abc" trailing'],
    ["-e", 'do shell script "touch /tmp/tovarek-should-not-exist"'],
    ["-e", "set volume output volume 100"],
    ["-e"],
    [],
    ["-x", "set volume with output muted"],
    ["-e", "set volume with output muted", "extra"],
]

# Keys that no X key types, and text that is not UTF-8: the device refuses them and sends
# nothing. (A control character inside a text is left out and the rest typed.)
UNTYPEABLE = [["key", "63"], ["key", "63", "fn"], ["text", b"bad \xff byte"]]


def test_key_scripts_and_untypeable_keys_fail_and_send_nothing(xvfb, recorder):
    for args in REFUSED:
        result = osascript(xvfb.display, *args)
        assert result.returncode == 1, args[:2]
        assert result.stderr.startswith("osascript: "), args[:2]
    for args in UNTYPEABLE:
        result = subprocess.run([str(KEY_DRIVER), *args], env=helper_env(xvfb.display), capture_output=True,
                                text=True, timeout=30)
        assert result.returncode == 1, args
        assert result.stderr.startswith("key_driver: "), args
    # A sentinel key: everything before it would have arrived first.
    assert press(xvfb.display, 53).returncode == 0
    recorder.wait_keys(1)
    assert [p["key"] for p in recorder.presses()] == ["Escape"]


def test_without_a_display_keys_and_screenshots_fail(tmp_path):
    result = type_text(None, "a")
    assert (result.returncode, result.stderr) == (1, "key_driver: no input device\n")
    shot = tmp_path / "shot.png"
    result = screencapture(None, "-x", str(shot))
    assert result.returncode == 1 and result.stderr.startswith("screencapture: ")
    assert not shot.exists()


@pytest.fixture
def fake_pactl(tmp_path):
    """A pactl that records its arguments and answers the mute query with $FAKE_MUTE."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    calls = tmp_path / "calls.txt"
    script = bin_dir / "pactl"
    script.write_text(f'#!/bin/sh\necho "$@" >> "{calls}"\n'
                      'if [ "$1" = get-sink-mute ]; then echo "Mute: $FAKE_MUTE"; fi\n'
                      'exit "${FAKE_STATUS:-0}"\n')
    script.chmod(0o755)
    return bin_dir, calls


def test_volume_scripts_use_pactl_on_the_default_sink(fake_pactl):
    bin_dir, calls = fake_pactl
    path = f"{bin_dir}:/usr/bin:/bin"
    for mute, printed in (("yes", "true\n"), ("no", "false\n")):
        result = osascript(None, "-e", "output muted of (get volume settings)", PATH=path, FAKE_MUTE=mute)
        assert (result.returncode, result.stdout) == (0, printed)
    assert osascript(None, "-e", "set volume with output muted", PATH=path).returncode == 0
    assert osascript(None, "-e", "set volume without output muted", PATH=path).returncode == 0
    assert calls.read_text().splitlines() == [
        "get-sink-mute @DEFAULT_SINK@", "get-sink-mute @DEFAULT_SINK@",
        "set-sink-mute @DEFAULT_SINK@ 1", "set-sink-mute @DEFAULT_SINK@ 0"]


def test_volume_scripts_fail_without_a_working_pactl(fake_pactl, tmp_path):
    bin_dir, _ = fake_pactl
    empty = tmp_path / "empty"
    empty.mkdir()
    query, mute = "output muted of (get volume settings)", "set volume with output muted"
    missing = {"PATH": str(empty)}
    failing = {"PATH": str(bin_dir), "FAKE_STATUS": "1", "FAKE_MUTE": "no"}
    garbled = {"PATH": str(bin_dir), "FAKE_MUTE": "maybe"}
    for script, env in ((query, missing), (mute, missing), (query, failing), (mute, failing), (query, garbled)):
        result = osascript(None, "-e", script, **env)
        assert (result.returncode, result.stdout) == (1, ""), (script, env)
        assert result.stderr.startswith("osascript: "), (script, env)


def test_screencapture_writes_the_root_window_as_png(xvfb, recorder, tmp_path):
    shot = tmp_path / "shot.png"
    result = screencapture(xvfb.display, "-x", str(shot))
    assert result.returncode == 0, result.stderr
    # The recorder's white window sits at the top left corner.
    assert png_info(shot, (10, 10)) == ["PNG", *root_size(xvfb.display), "srgb(255,255,255)"]


def test_screencapture_refuses_bad_paths_and_arguments(xvfb, tmp_path):
    result = screencapture(xvfb.display, "-x", str(tmp_path / "missing" / "shot.png"))
    assert result.returncode == 1 and result.stderr.startswith("screencapture: ")
    for args in ([], ["-x"], ["-x", ""], ["-y", str(tmp_path / "a.png")], ["-x", str(tmp_path / "b.png"), "extra"]):
        assert screencapture(xvfb.display, *args).returncode == 1, args
    assert list(tmp_path.iterdir()) == []
