"""Texts of mixed scripts typed by the agent into a real xterm while both cores are busy. Most of
their characters are typed on keycodes lent for a moment, and a busy terminal reads the keymap
late: every character must still arrive as sent."""
import difflib
import random
import subprocess
import sys

import pytest

from xkeys import XtermCat, settle

LATIN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?-'\"()éèàüöäßçñÉÅø"
CYRILLIC = "абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
CJK = ("的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么"
       "心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老动两长")
EMOJI = "😀😁😂🤣😃😄😅😆😉😊😋😎😍😘🥰🙂🤗🤩🤔👍🎉🚀🌍🍕"

# Holds one core until its time is up, whatever happens to the test.
BUSY = "import sys, time\nend = time.monotonic() + float(sys.argv[1])\nwhile time.monotonic() < end:\n    pass\n"


def mixed_texts(count, length, seed):
    """count lines of length characters (the line feed included): runs of 3 to 12 characters
    of one script at a time, as people type, the same every run."""
    rng = random.Random(seed)
    texts = []
    for _ in range(count):
        chars = []
        while len(chars) < length - 1:
            pool = rng.choice([LATIN, CYRILLIC, CJK, EMOJI])
            chars += [rng.choice(pool) for _ in range(rng.randint(3, 12))]
        texts.append("".join(chars[:length - 1]) + "\n")
    return texts


def differences(typed, expected):
    """What came out wrong: each differing stretch with its place, at most ten."""
    matcher = difflib.SequenceMatcher(None, expected, typed, autojunk=False)
    changes = [(tag, i1, expected[i1:i2], typed[j1:j2]) for tag, i1, i2, j1, j2 in matcher.get_opcodes()
               if tag != "equal"]
    return f"{len(changes)} differences: {changes[:10]}"


# Known limit: a terminal starved for longer than the settle time reads a lent keycode after it
# was bound anew. Kept running (an unexpected pass is reported), not yet failing the suite.
@pytest.mark.xfail(strict=False, reason="a client stalled past the settle time can still read a rebound keycode")
def test_mixed_texts_arrive_whole_while_both_cores_are_busy(xvfb, start_agent, phone_factory, tmp_path):
    start_agent(fakes=False, extra_env={"XDG_RUNTIME_DIR": str(tmp_path)})
    phone = phone_factory()
    assert phone.hello("Busy Phone")["type"] == "connected"
    # Started after the agent so that the agent's window cannot take the focus from it.
    term = XtermCat(xvfb.display, tmp_path)
    busy = [subprocess.Popen([sys.executable, "-c", BUSY, "180"]) for _ in range(2)]
    try:
        texts = mixed_texts(20, 200, seed=37)
        for text in texts:
            phone.send({"type": "text_input", "text": text})
        expected = "".join(texts)
        settle(lambda: len(term.text()) >= len(expected), 150)
        typed = term.text()
        assert typed == expected, differences(typed, expected)
    finally:
        for process in busy:
            process.terminate()
            process.wait(timeout=5)
        term.stop()
