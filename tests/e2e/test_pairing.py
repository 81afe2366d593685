"""Pairing that lasts, as a user and a phone browser meet it: the QR code's one-time secret lets a
page in with no click, the device key it is given lets it back in after a restart, a page without
either is asked about, Forget ends that, a plain hello's claims let no one in, the file of remembered
phones is private and a damaged one is set aside, a prompt brings a hidden window back, and with
no screen to look at the address printed in the terminal pairs a page."""
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from conftest import (ARTIFACTS, BUTTON_FILL, approve_in_window, find_window, wait_for,
                      window_pixels, xdotool)
from test_page_qr import read_qr
from test_window import Shot

pytest.importorskip("selenium.webdriver")
from test_page_browser import Browser  # noqa: E402  (skips the module without chromium)

# An address on the loopback interface, so that the page's address in the window is one the
# browser here can open; ifconfig is faked to report it.
HOST = "127.0.0.2"
IFCONFIG = f"lo:1: flags=73<UP,LOOPBACK,RUNNING>  mtu 65536\n        inet {HOST}  netmask 255.0.0.0\n"
PAGE = f"http://{HOST}:38475/"
ADDRESS_WITH_SECRET = re.compile(re.escape(PAGE) + r"#p=([0-9a-f]{32})")
CONNECTED = re.compile(r"Connected to ")
NOTICE_TEXT = (255, 226, 224)


@pytest.fixture
def home():
    folder = Path(tempfile.mkdtemp(prefix="tovarek-pairing-home-"))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def browsers():
    started = []

    def start():
        browser = Browser()
        started.append(browser)
        return browser

    yield start
    for browser in started:
        browser.quit()


def start_paired_agent(start_agent, fake_ifconfig, home, args=()):
    fake_ifconfig.show(IFCONFIG)
    return start_agent(extra_env={"PATH": fake_ifconfig.path}, home=home, args=args)


def qr_address(display, name):
    """The address in the window's QR code, read from a screenshot."""
    window = find_window(display)

    def read():
        Shot(display, window, name)
        return read_qr(ARTIFACTS / f"{name}.png")
    return wait_for(lambda: (lambda text: text if text and ADDRESS_WITH_SECRET.fullmatch(text) else None)(read()),
                    20, interval=0.3, what="a QR code with the page's address and a secret")


def connected(browser):
    return CONNECTED.match(browser.status() or "")


def prompt_up(display, window):
    """Whether the window asks about a phone now, as its title tells."""
    return "a phone is waiting" in xdotool(display, "getwindowname", window)


def no_prompt_meanwhile(display, browser, seconds=20):
    """Waits for the page to be connected, checking that the window never asked."""
    window = find_window(display)
    deadline = time.monotonic() + seconds
    while not connected(browser):
        assert not prompt_up(display, window), "the window asked about a phone that should need no click"
        assert time.monotonic() < deadline, f"the page never connected: {browser.status()!r}"
        time.sleep(0.2)


def button_centres(display, window):
    """The centres of the window's push buttons (their idle fill), from the top. The pointer is
    moved off them first: a hovered button is drawn lighter."""
    xdotool(display, "mousemove", "--window", window, "1", "1")
    time.sleep(0.3)
    width, height, data = window_pixels(display, window)
    fill = bytes(BUTTON_FILL)
    rows = []
    for y in range(height):
        row = data[3 * y * width:3 * (y + 1) * width]
        xs = [x for x in range(width) if row[3 * x:3 * x + 3] == fill]
        rows.append((xs[0], xs[-1]) if len(xs) >= 20 else None)
    buttons = []
    y = 0
    while y < height:
        if rows[y] is None:
            y += 1
            continue
        top = y
        while y + 1 < height and rows[y + 1] is not None:
            y += 1
        left, right = rows[top]
        buttons.append(((left + right) // 2, (top + y) // 2))
        y += 1
    return buttons


def click(display, window, point):
    x, y = point
    xdotool(display, "mousemove", "--window", window, str(x), str(y))
    time.sleep(0.15)
    xdotool(display, "mousedown", "1")
    time.sleep(0.15)
    xdotool(display, "mouseup", "1")
    xdotool(display, "mousemove", "--window", window, "1", "1")


def test_scan_once_stay_trusted_until_forgotten(xvfb, start_agent, fake_ifconfig, home, browsers, phone_factory):
    agent = start_paired_agent(start_agent, fake_ifconfig, home)
    address = qr_address(xvfb.display, "pairing-qr")
    secret = ADDRESS_WITH_SECRET.fullmatch(address)[1]

    # The QR code's address lets the page in without a click, and leaves no secret in the address bar.
    first = browsers()
    first.driver.get(address)
    no_prompt_meanwhile(xvfb.display, first)
    assert "#" not in first.js("return location.href")
    device = first.js("return JSON.parse(localStorage.getItem('tovarek.deviceKey'))")
    assert re.fullmatch(r"[0-9a-f]{64}", device["key"])

    # The secret was used: the window shows a new one, and the old one no longer lets anyone in.
    new_address = qr_address(xvfb.display, "pairing-qr-after-use")
    assert ADDRESS_WITH_SECRET.fullmatch(new_address)[1] != secret
    second = browsers()
    second.driver.get(address)
    window = find_window(xvfb.display)
    wait_for(lambda: prompt_up(xvfb.display, window), 20, what="the prompt for a used secret")
    wait_for(lambda: second.status() == "Waiting for approval on the computer", 5, what="the approval wait")
    assert xdotool(xvfb.display, "getwindowname", window).strip() == "Tovarek \u2014 a phone is waiting"
    second.quit()
    wait_for(lambda: not prompt_up(xvfb.display, window), 20, what="the prompt to go with the page")

    # The phones file is private.
    phones = home / ".config" / "tovarek" / "phones"
    wait_for(lambda: phones.exists() and device["key"] in phones.read_text(), what="the key in the phones file")
    assert stat.S_IMODE(phones.stat().st_mode) == 0o600

    # After a restart the same browser is let in by its key, with no click.
    agent.stop()
    agent = start_paired_agent(start_agent, fake_ifconfig, home)
    first.driver.get(PAGE)
    no_prompt_meanwhile(xvfb.display, first)
    assert device["key"] not in str(first.sent()), "the key itself travelled"
    window = find_window(xvfb.display)  # the new agent's

    # A plain hello claiming the key's name, a proof and the old secret is a phone of the app like
    # any other: asked about, never let in by them.
    claim = phone_factory()
    claim.send({"type": "hello", "device_name": "Pad", "keeps_key": True, "device_id": device["id"], "proof": "00",
                "pairing_secret": secret})
    assert claim.no_reply(1.5)
    wait_for(lambda: prompt_up(xvfb.display, window), 20, what="the prompt for a plain hello's claims")
    claim.close()
    wait_for(lambda: not prompt_up(xvfb.display, window), 20, what="the claim's prompt to go")

    # A second browser profile with the address without a secret is asked about.
    other = browsers()
    other.driver.get(PAGE)
    wait_for(lambda: prompt_up(xvfb.display, window), 20, what="the prompt for a new profile")
    other.quit()
    wait_for(lambda: not prompt_up(xvfb.display, window), 20, what="the prompt to go")

    # Disconnect, then Forget: the first profile is asked about again.
    Shot(xvfb.display, window, "pairing-phone-list")
    disconnect, forget, _refresh = button_centres(xvfb.display, window)[:3]
    click(xvfb.display, window, disconnect)
    wait_for(lambda: first.status() == "Disconnected on the computer", 20, what="the page to say it was disconnected")
    def settled_buttons():
        # The same two buttons (Forget, Refresh IP) twice in a row: the list has been redrawn.
        first_look = button_centres(xvfb.display, window)
        time.sleep(0.5)
        return len(first_look) == 2 and first_look == button_centres(xvfb.display, window) and first_look
    forget = wait_for(settled_buttons, 20, what="the connected phone to leave the list")[0]
    click(xvfb.display, window, forget)
    # Forget asks once more: "Forget it" takes the button's place.
    time.sleep(0.5)
    click(xvfb.display, window, forget)
    wait_for(lambda: device["key"] not in phones.read_text(), 20, what="the key to leave the phones file")
    first.driver.get(PAGE)
    wait_for(lambda: prompt_up(xvfb.display, window), 20, what="the prompt for a forgotten phone")
    wait_for(lambda: first.status() == "Waiting for approval on the computer", 5, what="the approval wait")


def test_a_damaged_phones_file_is_set_aside_with_a_message(xvfb, start_agent, fake_ifconfig, home):
    folder = home / ".config" / "tovarek"
    folder.mkdir(parents=True)
    (folder / "phones").write_text("tovarek phones 1\nnot a phone\n")
    agent = start_paired_agent(start_agent, fake_ifconfig, home)
    aside = wait_for(lambda: list(folder.glob("phones.damaged-*")), what="the damaged file set aside")
    assert aside[0].read_text() == "tovarek phones 1\nnot a phone\n"
    assert not (folder / "phones").exists()
    assert "damaged" in agent.stderr_text()
    window = find_window(xvfb.display)
    wait_for(lambda: Shot(xvfb.display, window, "pairing-damaged-file").ink(NOTICE_TEXT) >= 50, 20,
             interval=0.3, what="the message about the damaged file in the window")


def test_a_prompt_brings_a_hidden_window_back_and_asks_for_attention(xvfb, start_agent, phone_factory):
    start_agent()
    window = find_window(xvfb.display)
    xdotool(xvfb.display, "windowunmap", window)
    wait_for(lambda: not xdotool(xvfb.display, "search", "--onlyvisible", "--name", "^Tovarek").split(),
             what="the window to be hidden")
    phone = phone_factory()
    phone.send({"type": "hello", "device_name": "Knock"})
    wait_for(lambda: xdotool(xvfb.display, "search", "--onlyvisible", "--name", "^Tovarek").split(), 20,
             what="the window to come back for the prompt")
    hints = subprocess.run(["xprop", "-id", window, "WM_HINTS"], env={**os.environ, "DISPLAY": xvfb.display},
                           capture_output=True, text=True, timeout=10).stdout
    assert "urgency" in hints.lower(), hints
    assert "waiting" in xdotool(xvfb.display, "getwindowname", window)
    approve_in_window(xvfb.display)
    assert phone.recv()["type"] == "connected"
    wait_for(lambda: xdotool(xvfb.display, "getwindowname", window).strip() == "Tovarek", what="the plain title")


def test_with_no_screen_the_printed_address_pairs_a_page(xvfb, start_agent, fake_ifconfig, home, browsers):
    agent = start_paired_agent(start_agent, fake_ifconfig, home, args=("--pair",))
    found = wait_for(lambda: ADDRESS_WITH_SECRET.search(agent.stdout_text()), 20, what="the printed address")
    assert "\u2580" in agent.stdout_text() or "\u2584" in agent.stdout_text(), "no QR code in half blocks"
    assert found[1] not in agent.stderr_text(), "the secret reached the log"
    page = browsers()
    page.driver.get(found[0])
    no_prompt_meanwhile(xvfb.display, page)
    # The used secret is replaced, and the new address printed.
    wait_for(lambda: len(set(ADDRESS_WITH_SECRET.findall(agent.stdout_text()))) == 2, 20,
             what="a new address printed after the first was used")


BOX_FILL = (28, 30, 34)  # a checkbox, not hovered
from test_start_at_login import CHECK_MARK  # noqa: E402


def checked_at(display, window, centre, mark=CHECK_MARK):
    """Whether the check mark shows around centre."""
    width, _, data = window_pixels(display, window)
    x0, y0 = centre
    return sum(1 for y in range(y0 - 8, y0 + 9) for x in range(x0 - 8, x0 + 9)
               if tuple(data[3 * (y * width + x):3 * (y * width + x) + 3]) == mark) > 5


def top_checkbox_centre(display, window):
    """The centre of the topmost checkbox in the window (the prompt's, above Start at login)."""
    width, height, data = window_pixels(display, window)
    fill = bytes(BOX_FILL)
    rows = []
    for y in range(height):
        row = data[3 * y * width:3 * (y + 1) * width]
        xs = [x for x in range(width) if row[3 * x:3 * x + 3] == fill]
        if len(xs) >= 10:
            rows.append((y, xs))
        elif rows:
            break
    if not rows:
        return None
    xs = [x for _, row_xs in rows for x in row_xs]
    return (min(xs) + max(xs)) // 2, (rows[0][0] + rows[-1][0]) // 2


def test_a_phone_of_the_app_remembered_by_address_comes_back_without_a_prompt(
        xvfb, start_agent, fake_ifconfig, home, phone_factory):
    first_agent = start_paired_agent(start_agent, fake_ifconfig, home)
    window = find_window(xvfb.display)
    phone = phone_factory()
    phone.send({"type": "hello", "device_name": "App phone"})
    wait_for(lambda: prompt_up(xvfb.display, window), 20, what="the prompt")
    box = wait_for(lambda: top_checkbox_centre(xvfb.display, window), what="Remember this phone")
    # A click the window takes in a frame of its own; tried again if the box did not take it.
    for _ in range(3):
        click(xvfb.display, window, box)
        time.sleep(0.5)
        if checked_at(xvfb.display, window, box):
            break
    assert checked_at(xvfb.display, window, box), "Remember this phone did not take the click"
    approve_in_window(xvfb.display)
    assert phone.recv()["type"] == "connected"
    phones = home / ".config" / "tovarek" / "phones"
    wait_for(lambda: phones.exists() and "address\t127.0.0.1\t" in phones.read_text(), what="the phone remembered")
    assert "App phone" in phones.read_text()
    phone.close()
    first_agent.stop()

    # Another run: the same address and name are let in at once; another name is asked about.
    agent = start_paired_agent(start_agent, fake_ifconfig, home)
    again = phone_factory()
    again.send({"type": "hello", "device_name": "App phone"})
    assert again.recv(10)["type"] == "connected"
    stranger = phone_factory()
    stranger.send({"type": "hello", "device_name": "Another phone"})
    assert stranger.no_reply(1.5)
    wait_for(lambda: prompt_up(xvfb.display, find_window(xvfb.display)), 20, what="the prompt for another name")
    assert agent.process.poll() is None
