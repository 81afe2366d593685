"""The real agent with its own Linux helpers: a phone's keys reach an X client, and screenshots
land in the pictures folder."""
import re
import shutil
import tempfile

from conftest import wait_for
from xkeys import (CONTROL_MASK, CYRILLIC, GREEK, MOD1_MASK, SHIFT_MASK, Recorder, XtermCat, keymap, png_info,
                   root_size, rotated_texts, settle)


def connected_phone(phone_factory, name="Test Phone"):
    phone = phone_factory()
    assert phone.hello(name)["type"] == "connected"
    return phone


def test_phone_text_keys_and_shortcut_arrive_in_order(xvfb, start_agent, phone_factory):
    start_agent(fakes=False)
    # Started after the agent so that the agent's window cannot take the focus from it.
    recorder = Recorder(xvfb.display)
    try:
        phone = connected_phone(phone_factory)
        phone.send({"type": "text_input", "text": "Hello, wörld"})
        phone.send({"type": "key_tap", "key": "enter"})
        phone.send({"type": "shortcut", "keys": ["cmd", "a"]})
        settle(lambda: any(p["key"] == "a" for p in recorder.keys()))
        keys = recorder.keys()
        assert "".join(p["text"] for p in keys[:-2]) == "Hello, wörld"
        assert keys[-2]["key"] == "Return"
        assert keys[-1]["key"] == "a"
        assert keys[-1]["state"] & (CONTROL_MASK | SHIFT_MASK | MOD1_MASK) == CONTROL_MASK
    finally:
        recorder.stop()


def test_two_phones_typing_at_once_lose_no_character(xvfb, start_agent, phone_factory, tmp_path):
    start_agent(fakes=False, extra_env={"XDG_RUNTIME_DIR": str(tmp_path)})
    first = connected_phone(phone_factory, "First Phone")
    second = connected_phone(phone_factory, "Second Phone")
    # Started after the agent so that the agent's window cannot take the focus from it.
    term = XtermCat(xvfb.display, tmp_path)
    try:
        before = keymap(xvfb.display)
        texts = {CYRILLIC: rotated_texts(CYRILLIC, 20), GREEK: rotated_texts(GREEK, 20)}
        # Each phone's texts back to back, the two phones at the same time.
        for first_text, second_text in zip(texts[CYRILLIC], texts[GREEK]):
            first.send({"type": "text_input", "text": first_text})
            second.send({"type": "text_input", "text": second_text})
        total = sum(len(line) for lines in texts.values() for line in lines)
        # One text after another, each waiting for its borrowed keycodes to be read.
        settle(lambda: len(term.text()) >= total, 90)
        typed = term.text()
        for alphabet, lines in texts.items():
            assert "".join(c for c in typed if c in alphabet) == "".join(lines).replace("\n", "")
        assert len(typed) == total
        # The last helper gives its keycodes back a moment after its text has arrived.
        settle(lambda: keymap(xvfb.display) == before)
        assert keymap(xvfb.display) == before
    finally:
        term.stop()


def test_two_screenshots_in_one_second_give_two_files_in_a_new_pictures_folder(xvfb, start_agent, phone_factory):
    agent = start_agent(fakes=False, extra_env={"XDG_CONFIG_HOME": str(agent_config := tempfile.mkdtemp())})
    pictures = agent.home / "Pictures"
    assert not pictures.exists()
    phone = connected_phone(phone_factory)
    phone.send({"type": "system_action", "action": "screenshot"})
    phone.send({"type": "system_action", "action": "screenshot"})

    def decoded():
        shots = sorted(pictures.glob("Screenshot *.png"))
        return len(shots) == 2 and all(png_info(shot) for shot in shots) and shots

    # A file exists a moment before the helper has finished writing it.
    shots = wait_for(decoded, 20, what="two decodable screenshots")
    for shot in shots:
        assert png_info(shot) == ["PNG", *root_size(xvfb.display)]
    names = sorted(shot.name for shot in shots)
    plain = [n for n in names if re.fullmatch(r"Screenshot \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png", n)]
    # Within one second the second gets a suffix; across a second boundary its own time.
    if len(plain) == 1:
        assert set(names) == {plain[0], plain[0].replace(".png", " (2).png")}, names
    else:
        assert len(plain) == 2, names
    shutil.rmtree(agent_config, ignore_errors=True)
