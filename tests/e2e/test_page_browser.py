"""The touchpad page in a real browser: headless Chromium at a phone's viewport with touch
emulation loads the page from the real agent, is allowed in the window like any phone, and its
gestures and typing reach X clients through the agent's own helpers."""
import math
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from conftest import (ARTIFACTS, PROMPT_ANSWER_DELAY, WEBSOCKET_PORT, approve_in_window, find_window,
                      pointer_position, prompt_buttons, wait_for, xdotool)
from xkeys import helper_env

webdriver = pytest.importorskip("selenium.webdriver")
CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
if not (CHROMIUM and CHROMEDRIVER):
    pytest.skip("chromium and chromium-driver are not installed", allow_module_level=True)

PAGE = f"http://127.0.0.1:{WEBSOCKET_PORT}/"
VIEWPORT = (390, 844)
ANDROID_CHROME = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/120.0.0.0 Mobile Safari/537.36")
# Keeps every message the page sends, for the test to read back: the page seals each one with
# tweetnacl's secretbox, so the text is taken there, before it is sealed.
RECORD_SENT = """(() => {
  window.sentMessages = [];
  document.addEventListener('DOMContentLoaded', () => {
    const seal = nacl.secretbox;
    nacl.secretbox = Object.assign(function (message, nonce, key) {
      try { window.sentMessages.push(JSON.parse(new TextDecoder().decode(message))); } catch {}
      return seal.call(this, message, nonce, key);
    }, seal);
  });
})();"""


def agent_pointer_motion(moves):
    """Where the agent moves the pointer for these pointer_move deltas from rest: its smoothing,
    dead zone, acceleration and carried fractions, in the same order of operations."""
    vx = vy = rx = ry = 0.0
    total_x = total_y = 0
    for dx, dy in moves:
        vx, vy = 0.65 * dx + 0.35 * vx, 0.65 * dy + 0.35 * vy
        if abs(vx) < 0.08 and abs(vy) < 0.08:
            vx, vy = vx * 0.5, vy * 0.5
            continue
        speed = math.sqrt(vx * vx + vy * vy)
        factor = 0.82 if speed < 1.2 else 0.96 if speed < 4.0 else 1.08 if speed < 10.0 else 1.18
        mx, my = (vx * 1.8) * factor + rx, (vy * 1.8) * factor + ry
        ix, iy = int(mx), int(my)  # toward zero
        rx, ry = math.fmod(mx, 1.0), math.fmod(my, 1.0)
        total_x, total_y = total_x + ix, total_y + iy
    return total_x, total_y


class Browser:
    """Chromium driven through chromedriver, as a phone of 390 × 844 CSS pixels with touch."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="tovarek-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--no-first-run", "--disable-extensions", f"--user-data-dir={self.profile}"):
            options.add_argument(argument)
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": VIEWPORT[0], "height": VIEWPORT[1], "pixelRatio": 3.0, "touch": True},
            "userAgent": ANDROID_CHROME})
        # Headless: the browser draws nowhere, least of all on the agent's X display.
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        service = webdriver.ChromeService(CHROMEDRIVER, env=env) if hasattr(webdriver, "ChromeService") \
            else webdriver.chrome.service.Service(CHROMEDRIVER, env=env)
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_SENT})

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def sent(self):
        return self.js("return window.sentMessages")

    def sent_of(self, kind, since=0):
        return [m for m in self.sent()[since:] if m["type"] == kind]

    def status(self):
        return self.js("return document.getElementById('status').textContent")

    def centre_of(self, element_id):
        rect = self.js(f"return document.getElementById('{element_id}').getBoundingClientRect().toJSON()")
        return rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2

    def touch(self, kind, points):
        """One touch event; points are (x, y) pairs in CSS pixels, one per finger."""
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def gesture(self, start, steps, step):
        """Fingers down at start, moved steps times by step (dx, dy) each, then lifted."""
        points = list(start)
        self.touch("touchStart", points)
        for _ in range(steps):
            points = [(x + step[0], y + step[1]) for x, y in points]
            self.touch("touchMove", points)
        self.touch("touchEnd", [])

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


class Xev:
    """xev's window over the whole screen: the X side of clicks and wheel turns."""

    def __init__(self, display):
        self.log = tempfile.NamedTemporaryFile(prefix="tovarek-xev-", delete=False)
        self.process = subprocess.Popen(["xev", "-geometry", "1280x800+0+0", "-event", "button"],
                                        env=helper_env(display), stdout=self.log, stderr=subprocess.DEVNULL)
        wait_for(lambda: "MapNotify" in self.text() or self.process.poll() is not None or self.mapped(display),
                 what="the xev window")

    def mapped(self, display):
        return bool(xdotool(display, "search", "--onlyvisible", "--name", "^Event Tester$").split())

    def text(self):
        return Path(self.log.name).read_text(errors="replace")

    def events(self):
        """("press" or "release", button) for each button event in xev's window, in order."""
        lines = self.text().splitlines()
        out = []
        for i, line in enumerate(lines):
            if line.startswith(("ButtonPress", "ButtonRelease")):
                detail = " ".join(lines[i:i + 4])
                out.append(("press" if line.startswith("ButtonPress") else "release",
                            int(detail.split("button ")[1].split(",")[0])))
        return out

    def states(self):
        """("press" or "release", button, X modifier state) for each button event, in order."""
        lines = self.text().splitlines()
        out = []
        for i, line in enumerate(lines):
            if line.startswith(("ButtonPress", "ButtonRelease")):
                detail = " ".join(lines[i:i + 4])
                out.append(("press" if line.startswith("ButtonPress") else "release",
                            int(detail.split("button ")[1].split(",")[0]),
                            int(detail.split("state ")[1].split(",")[0], 16)))
        return out

    def presses(self):
        """The buttons pressed in xev's window, in order."""
        return [button for kind, button in self.events() if kind == "press"]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)
        self.log.close()
        os.unlink(self.log.name)


@pytest.fixture(scope="module")
def phone_page(xvfb):
    """The agent with its own helpers, and the page loaded and allowed in the window."""
    from conftest import Agent, port_accepts
    agent = Agent(xvfb.display, fakes=False).wait_ready()
    browser = Browser()
    try:
        browser.driver.get(PAGE)
        wait_for(lambda: browser.sent_of("hello"), 20, what="the page's hello")
        # A new phone is told to wait once the computer has not let it in at once.
        wait_for(lambda: browser.status() == "Waiting for approval on the computer", 5, what="the approval wait")
        window = find_window(xvfb.display)
        wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt for the page")
        approve_in_window(xvfb.display)
        wait_for(lambda: browser.status().startswith("Connected to "), what="the page to be connected")
        yield browser, agent
    finally:
        browser.quit()
        agent.stop()
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")


@pytest.fixture
def xev(xvfb):
    window = Xev(xvfb.display)
    yield window
    window.stop()


def test_the_page_says_hello_with_a_name_from_the_browser(phone_page):
    browser, _ = phone_page
    # Inside its sealed channel the page says only its name: what it holds keyed the channel.
    # The model the user agent names tells phones of one kind apart.
    assert browser.sent_of("hello") == [{"type": "hello", "device_name": "Pixel 8 (Chrome)"}]
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    browser.driver.save_screenshot(str(ARTIFACTS / "page-phone.png"))
    assert browser.js("return [innerWidth, innerHeight]") == list(VIEWPORT)


def test_one_finger_swipe_moves_the_pointer_by_the_agents_arithmetic(xvfb, phone_page):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "640", "400")
    wait_for(lambda: pointer_position(xvfb.display) == (640, 400), what="the pointer at its start")
    x, y = browser.centre_of("pad")
    before = len(browser.sent())
    browser.gesture([(x - 60, y - 20)], 12, (8, 3))
    wait_for(lambda: sum(m["dx"] for m in browser.sent_of("pointer_move", before)) == 96,
             what="the page to send the whole swipe")
    moves = [(m["dx"], m["dy"]) for m in browser.sent_of("pointer_move", before)]
    # Raw deltas in CSS pixels: they add up to the finger's travel.
    assert (sum(dx for dx, _ in moves), sum(dy for _, dy in moves)) == (96, 36)
    dx, dy = agent_pointer_motion(moves)
    assert dx > 96  # accelerated
    wait_for(lambda: pointer_position(xvfb.display) == (640 + dx, 400 + dy),
             what=f"the pointer at {640 + dx},{400 + dy}")
    assert not browser.sent_of("mouse_button", before)


def test_taps_click_and_two_fingers_scroll(xvfb, phone_page, xev):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "640", "400")
    x, y = browser.centre_of("pad")
    before = len(browser.sent())

    browser.gesture([(x, y)], 0, (0, 0))
    wait_for(lambda: xev.presses() == [1], what="a left click in the xev window")

    browser.gesture([(x - 40, y), (x + 40, y)], 0, (0, 0))
    wait_for(lambda: xev.presses() == [1, 3], what="a right click from the two-finger tap")

    # Fingers moving down scroll the content down with them, as on a trackpad: wheel up.
    browser.gesture([(x - 40, y - 100), (x + 40, y - 100)], 20, (0, 10))
    wait_for(lambda: len(xev.presses()) > 2, what="wheel turns")
    scrolls = browser.sent_of("scroll", before)
    assert scrolls and all(m["dx"] == 0 and m["dy"] > 0 for m in scrolls)
    assert set(xev.presses()[2:]) == {4}
    assert [m["button"] for m in browser.sent_of("mouse_button", before)] == ["left", "right"]
    assert not browser.sent_of("pointer_move", before)


def test_text_typed_into_the_hidden_field_arrives_in_an_xterm(xvfb, phone_page, tmp_path):
    browser, _ = phone_page
    typed = tmp_path / "typed.txt"
    env = helper_env(xvfb.display, LC_ALL="C.UTF-8")
    xterm = subprocess.Popen(["xterm", "-u8", "-geometry", "80x10+0+0", "-title", "cat",
                              "-e", "sh", "-c", f"stty -echo; exec cat > {typed}"],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        terminal = wait_for(lambda: xdotool(xvfb.display, "search", "--onlyvisible", "--name", "^cat$").split(),
                            what="the xterm")[0]
        xdotool(xvfb.display, "mousemove", "--window", terminal, "100", "60")
        xdotool(xvfb.display, "windowfocus", "--sync", terminal)
        before = len(browser.sent())
        browser.driver.find_element("id", "keyboard").click()
        assert browser.js("return document.activeElement.id") == "typing"
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(browser.driver).send_keys("Grüße, мир").send_keys(Keys.ENTER).perform()
        wait_for(lambda: typed.exists() and typed.read_text(encoding="utf-8") == "Grüße, мир\n", 30,
                 what="the line in the xterm")
        sent = browser.sent()[before:]
        assert "".join(m["text"] for m in sent if m["type"] == "text_input") == "Grüße, мир"
        assert sent[-1] == {"type": "key_tap", "key": "enter"}
    finally:
        xterm.terminate()
        xterm.wait(timeout=5)



# The pad, its centre (x, y) and fire(type, pointerId, clientX, clientY): pointer events made in
# the page itself.
PAD_EVENTS = """
  const pad = document.getElementById('pad');
  const r = pad.getBoundingClientRect();
  const x = r.x + r.width / 2, y = r.y + r.height / 2;
  const fire = (type, id, px, py) => pad.dispatchEvent(new PointerEvent(type, {
    pointerId: id, pointerType: 'touch', isPrimary: id === 1, clientX: px, clientY: py,
    bubbles: true, cancelable: true}));
"""

# Pointer events made in the page itself, all within one script: the timing of a double tap is
# then the page's own, whatever the load on the machine.
SYNTHETIC_GESTURES = PAD_EVENTS + """
  // A tap, then a touch held and moved: a drag, pressed before its first motion.
  fire('pointerdown', 1, x, y); fire('pointerup', 1, x, y);
  fire('pointerdown', 1, x, y);
  for (let i = 1; i <= 10; i++) fire('pointermove', 1, x + 4 * i, y);
  fire('pointerup', 1, x + 40, y);
  // Two fingers spreading 60 pixels apart: a pinch.
  fire('pointerdown', 2, x - 30, y); fire('pointerdown', 3, x + 30, y);
  for (let i = 1; i <= 10; i++) { fire('pointermove', 2, x - 30 - 3 * i, y); fire('pointermove', 3, x + 30 + 3 * i, y); }
  fire('pointerup', 2, x - 60, y); fire('pointerup', 3, x + 60, y);
"""


def test_double_tap_and_move_drags_and_a_pinch_zooms(xvfb, phone_page, xev):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "400", "400")
    before = len(browser.sent())
    browser.js(SYNTHETIC_GESTURES)
    sent = browser.sent()[before:]
    buttons = [m for m in sent if m["type"] == "mouse_button"]
    # The tap clicks at once; the touch after it, moved, holds the button for the drag.
    assert buttons == [{"type": "mouse_button", "button": "left", "action": "click"},
                       {"type": "mouse_button", "button": "left", "action": "down"},
                       {"type": "mouse_button", "button": "left", "action": "up"}]
    down, up = sent.index(buttons[1]), sent.index(buttons[2])
    assert [m["type"] for m in sent[down + 1:up]] == ["pointer_move"] * 10  # every move, the first too
    zooms = [m["delta"] for m in sent if m["type"] == "zoom"]
    # Fingers from 60 to 120 pixels apart: twice the distance, about three 25 % steps of 20 units.
    assert zooms and all(d > 0 for d in zooms) and abs(sum(zooms) - 62.13) < 0.1
    assert not [m for m in sent if m["type"] == "scroll"]
    expected = [("press", 1), ("release", 1), ("press", 1), ("release", 1)]
    wait_for(lambda: xev.events() == expected, what="the tap's click, then the drag's press and release")
    time.sleep(0.5)
    assert xev.events() == expected


def test_a_tap_clicks_within_100_ms_of_the_touch_ending(xvfb, phone_page, xev):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "640", "400")
    x, y = browser.centre_of("pad")
    delays = []
    for taps in range(1, 4):
        browser.touch("touchStart", [(x, y)])
        browser.touch("touchEnd", [])
        ended = time.monotonic()
        wait_for(lambda: xev.presses().count(1) >= taps, 5, interval=0.002, what="the tap's click")
        delays.append(time.monotonic() - ended)
        time.sleep(0.6)  # apart, so that no tap is the second of a double tap
    # The best of three, so that one slow moment of a loaded machine does not decide it.
    assert min(delays) < 0.1, delays


def test_a_three_finger_tap_is_a_middle_click(xvfb, phone_page, xev):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "640", "400")
    x, y = browser.centre_of("pad")
    before = len(browser.sent())
    browser.touch("touchStart", [(x - 60, y), (x, y), (x + 60, y)])
    browser.touch("touchEnd", [])
    wait_for(lambda: xev.presses() == [2], what="a middle click in the xev window")
    assert [m["button"] for m in browser.sent_of("mouse_button", before)] == ["middle"]


def test_pointer_speed_is_kept_across_a_reload(xvfb, phone_page):
    browser, _ = phone_page
    browser.driver.find_element("id", "settings-button").click()
    browser.js("""const input = document.getElementById('pointer-speed');
                  input.value = '2.5'; input.dispatchEvent(new Event('input'));""")
    browser.driver.refresh()
    wait_for(lambda: browser.status().startswith("Connected to "), 20, what="the page to be connected again")
    assert browser.js("return document.getElementById('pointer-speed').value") == "2.5"
    x, y = browser.centre_of("pad")
    before = len(browser.sent())
    browser.gesture([(x - 60, y)], 10, (4, 0))
    wait_for(lambda: sum(m["dx"] for m in browser.sent_of("pointer_move", before)) == 100,
             what="a 40-pixel swipe sent at two and a half times")
    browser.js("""const input = document.getElementById('pointer-speed');
                  input.value = '1'; input.dispatchEvent(new Event('input'));""")


def test_the_key_row_and_a_sticky_shift_type_into_an_xterm(xvfb, phone_page, tmp_path):
    browser, _ = phone_page
    typed = tmp_path / "typed.txt"
    env = helper_env(xvfb.display, LC_ALL="C.UTF-8")
    xterm = subprocess.Popen(["xterm", "-u8", "-geometry", "80x10+0+0", "-title", "keyrow",
                              "-e", "sh", "-c", f"stty -echo; exec cat > {typed}"],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        terminal = wait_for(lambda: xdotool(xvfb.display, "search", "--onlyvisible", "--name", "^keyrow$").split(),
                            what="the xterm")[0]
        xdotool(xvfb.display, "mousemove", "--window", terminal, "100", "60")
        xdotool(xvfb.display, "windowfocus", "--sync", terminal)
        before = len(browser.sent())

        def press(selector):
            browser.driver.find_element("css selector", selector).click()

        browser.driver.find_element("id", "keyboard").click()
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(browser.driver).send_keys("abc").perform()
        press('[data-key="backspace"]')
        press('[data-key="tab"]')
        press('[data-modifier="shift"]')
        assert browser.js("return document.querySelector('[data-modifier=shift]').classList.contains('on')")
        ActionChains(browser.driver).send_keys("x").perform()
        press('[data-key="enter"]')
        wait_for(lambda: typed.exists() and typed.read_text(encoding="utf-8") == "ab\tX\n", 30,
                 what="the line in the xterm")
        sent = browser.sent()[before:]
        assert {"type": "shortcut", "keys": ["shift", "x"]} in sent
        assert {"type": "key_tap", "key": "tab"} in sent
        # The modifier was used up by the one key.
        assert sent[-1] == {"type": "key_tap", "key": "enter"}
        assert not browser.js("return document.querySelector('[data-modifier=shift]').classList.contains('on')")
        # Del erases forwards under a name of its own: "delete" would be the Mac's backspace.
        press('[data-key="forward_delete"]')
        wait_for(lambda: browser.sent()[-1] == {"type": "key_tap", "key": "forward_delete"}, what="the Del key")
    finally:
        xterm.terminate()
        xterm.wait(timeout=5)


def clipped_labels(browser):
    """The key buttons whose label does not fit on one line of the button."""
    return browser.js("""return [...document.querySelectorAll('#keys button')]
        .filter((b) => b.scrollWidth > b.clientWidth + 1 || b.getClientRects()[0].height > 60)
        .map((b) => b.textContent)""")


def test_labels_fit_on_one_line_in_landscape(phone_page):
    browser, _ = phone_page
    driver = browser.driver
    assert clipped_labels(browser) == []
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": VIEWPORT[1], "height": VIEWPORT[0], "deviceScaleFactor": 3, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        wait_for(lambda: browser.js("return innerWidth") == VIEWPORT[1], what="the landscape viewport")
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        driver.save_screenshot(str(ARTIFACTS / "page-landscape.png"))
        assert clipped_labels(browser) == []
    finally:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 3, "mobile": True})


# Two fingers moved by (dx, dy) in ten steps, made in the page itself; spread: the fingers'
# distance at the start and at the end, for a pinch.
TWO_FINGERS = PAD_EVENTS + """
  const [dx, dy, from, to] = arguments;
  fire('pointerdown', 1, x - from / 2, y); fire('pointerdown', 2, x + from / 2, y);
  let half = from / 2;
  for (let i = 1; i <= 10; i++) {
    half = (from + (to - from) * i / 10) / 2;
    fire('pointermove', 1, x - half + dx * i / 10, y + dy * i / 10);
    fire('pointermove', 2, x + half + dx * i / 10, y + dy * i / 10);
  }
  fire('pointerup', 1, x - half + dx, y + dy); fire('pointerup', 2, x + half + dx, y + dy);
"""


def set_reverse_scrolling(browser, on):
    browser.js("""const box = document.getElementById('reverse-scroll');
                  if (box.checked !== arguments[0]) box.click();""", on)


@pytest.mark.parametrize("reverse", [False, True])
@pytest.mark.parametrize("fingers, expected", [
    ((0, -80), (0, -1)),   # up: the content follows, the view goes down (the wheel turns down)
    ((0, 80), (0, 1)),
    ((-80, 0), (1, 0)),    # left: the view goes right, as the content follows the fingers
    ((80, 0), (-1, 0)),
])
def test_scrolling_follows_the_fingers_on_both_axes_unless_reversed(phone_page, fingers, expected, reverse):
    browser, _ = phone_page
    set_reverse_scrolling(browser, reverse)
    try:
        before = len(browser.sent())
        browser.js(TWO_FINGERS, fingers[0], fingers[1], 80, 80)
        scrolls = browser.sent_of("scroll", before)
        sign = -1 if reverse else 1
        total = (sum(m["dx"] for m in scrolls), sum(m["dy"] for m in scrolls))
        for axis in range(2):
            want = expected[axis] * sign
            assert (total[axis] > 0) - (total[axis] < 0) == want, (total, fingers, reverse)
        # The setting is kept in the browser.
        assert browser.js("return localStorage.getItem('tovarek.reverseScroll')") in (("1",) if reverse else (None, "0"))
    finally:
        set_reverse_scrolling(browser, False)


@pytest.mark.parametrize("start, end, steps", [(100, 125, 1), (100, 200, 3.1), (200, 100, -3.1), (100, 112, 0.51)])
def test_a_pinch_zooms_a_step_per_quarter_change_of_the_fingers_distance(phone_page, start, end, steps):
    browser, _ = phone_page
    before = len(browser.sent())
    browser.js(TWO_FINGERS, 0, 0, start, end)
    zooms = browser.sent_of("zoom", before)
    # The agent zooms a step per 20 units.
    assert abs(sum(m["delta"] for m in zooms) / 20 - steps) < 0.05, zooms


def test_a_long_press_right_clicks_with_a_cue(xvfb, phone_page, xev):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "640", "400")
    x, y = browser.centre_of("pad")
    before = len(browser.sent())
    browser.touch("touchStart", [(x, y)])
    wait_for(lambda: browser.sent_of("mouse_button", before), 3, what="the long press's click")
    assert browser.js("return document.querySelector('#pad .trace.long') !== null")
    browser.touch("touchEnd", [])
    time.sleep(0.3)
    assert [(m["button"], m["action"]) for m in browser.sent_of("mouse_button", before)] == [("right", "click")]
    wait_for(lambda: xev.presses() == [3], what="a right click in the xev window")


def test_a_trusted_phone_reconnects_without_the_approval_wait(phone_page):
    browser, _ = phone_page
    browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
      window.statusesSeen = [];
      new MutationObserver(() => {
        const line = document.getElementById('status');
        if (line) window.statusesSeen.push(line.textContent);
      }).observe(document, { subtree: true, childList: true, characterData: true });"""})
    browser.driver.refresh()
    wait_for(lambda: browser.status().startswith("Connected to "), 20, what="the page to be connected again")
    time.sleep(0.3)
    seen = browser.js("return window.statusesSeen")
    assert seen and not [s for s in seen if "Waiting for approval" in s], seen
    # The status row has the header's full width and one line's height.
    widths = browser.js("""const header = document.querySelector('header');
                           const style = getComputedStyle(header);
                           const inner = header.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
                           const s = document.getElementById('status').getBoundingClientRect();
                           return [inner, s.width, s.height];""")
    assert abs(widths[1] - widths[0]) < 1 and widths[2] < 25, widths


@pytest.mark.parametrize("agent, model, name", [
    (ANDROID_CHROME, None, "Pixel 8 (Chrome)"),
    ("Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Mobile "
     "Safari/537.36", None, "Android phone (Chrome)"),
    ("Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Mobile "
     "Safari/537.36", "SM-S911B", "SM-S911B (Chrome)"),
    ("Mozilla/5.0 (Linux; Android 13; SM-A536B Build/TP1A.220624.014) AppleWebKit/537.36 (KHTML, like Gecko) "
     "SamsungBrowser/23.0 Chrome/115.0.0.0 Mobile Safari/537.36", None, "SM-A536B (Samsung Internet)"),
])
def test_default_names_tell_phones_apart_by_their_model(phone_page, agent, model, name):
    browser, _ = phone_page
    got = browser.js("""const [ua, model] = arguments;
        const real = navigator.userAgent;
        Object.defineProperty(navigator, 'userAgent', { value: ua, configurable: true });
        try { return model ? defaultName(model) : defaultName(); }
        finally { Object.defineProperty(navigator, 'userAgent', { value: real, configurable: true }); }""",
                     agent, model)
    assert got == name


CONTROL_MASK = 4


def test_a_sticky_ctrl_applies_to_the_next_tap_and_then_goes_off(xvfb, phone_page, xev):
    browser, _ = phone_page
    xdotool(xvfb.display, "mousemove", "640", "400")
    x, y = browser.centre_of("pad")
    ctrl = '[data-modifier="ctrl"]'
    before = len(browser.sent())
    browser.driver.find_element("css selector", ctrl).click()
    assert browser.js(f"return document.querySelector('{ctrl}').classList.contains('on')")
    browser.gesture([(x, y)], 0, (0, 0))
    wait_for(lambda: len(xev.states()) >= 2, what="the Ctrl-click in the xev window")
    assert browser.sent_of("mouse_button", before) == [
        {"type": "mouse_button", "button": "left", "action": "click", "modifiers": ["ctrl"]}]
    # Used up by the tap, as by a key.
    assert not browser.js(f"return document.querySelector('{ctrl}').classList.contains('on')")
    # X sees the click with Control held on its press and its release.
    (press, release) = xev.states()[:2]
    assert press[:2] == ("press", 1) and press[2] & CONTROL_MASK, press
    assert release[:2] == ("release", 1) and release[2] & CONTROL_MASK, release

    time.sleep(0.6)  # apart, so that it is no double tap
    browser.gesture([(x, y)], 0, (0, 0))
    wait_for(lambda: len(xev.states()) >= 4, what="the plain click in the xev window")
    # Control was released after the click: the next one comes without it.
    assert [event[2] & CONTROL_MASK for event in xev.states()[2:4]] == [0, 0], xev.states()
    assert browser.sent_of("mouse_button", before)[1] == {"type": "mouse_button", "button": "left", "action": "click"}


def phones_file_names(agent):
    phones = agent.home / ".config" / "tovarek" / "phones"
    if not phones.exists():
        return []
    return sorted(line.split("\t")[-1] for line in phones.read_text(encoding="utf-8").splitlines()[1:])


def test_a_second_phone_of_the_same_kind_gets_a_name_of_its_own(xvfb, phone_page):
    browser, agent = phone_page
    second = Browser()
    try:
        second.driver.get(PAGE)
        wait_for(lambda: second.sent_of("hello"), 20, what="the second page's hello")
        # The same default name from both browsers; the computer tells them apart.
        assert second.sent_of("hello") == browser.sent_of("hello")[:1]
        window = find_window(xvfb.display)
        allow = wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt for the second page")[0]
        time.sleep(PROMPT_ANSWER_DELAY)
        xdotool(xvfb.display, "mousemove", "--window", window, str(allow[0]), str(allow[1]), "click", "1")
        wait_for(lambda: second.status().startswith("Connected to "), what="the second page to be connected")
        wait_for(lambda: phones_file_names(agent) == ["Pixel 8 (Chrome)", "Pixel 8 (Chrome) 2"],
                 what="both phones remembered under names of their own")
        # Each comes back under its own name, never numbered against itself.
        for page in (browser, second):
            page.driver.refresh()
            wait_for(lambda: page.status().startswith("Connected to "), 20, what="the page to be connected again")
        time.sleep(0.5)
        assert phones_file_names(agent) == ["Pixel 8 (Chrome)", "Pixel 8 (Chrome) 2"]
    finally:
        second.quit()
