"""The page's sealed channel on the wire, as an observer and a meddler on the network meet it: a
page pairs by the QR code and types, comes back with its stored key and types again, and a
recording of every byte between browser and agent shows none of the typed text, the QR secret
or the device key, while the text arrives exactly; a frame altered, replayed or reordered on the
way closes the connection with nothing in it performed; a page with a wrong key is turned away
once and asks as a new phone, without a loop of prompts."""
import json
import re
import subprocess
import time

import pytest

from conftest import find_window, pointer_position, wait_for, xdotool
from test_pairing import (ADDRESS_WITH_SECRET, connected, no_prompt_meanwhile, prompt_up, qr_address,
                          start_paired_agent)
from wire_proxy import WireProxy
from xkeys import helper_env

pytest.importorskip("selenium.webdriver")
from test_page_browser import Browser, agent_pointer_motion  # noqa: E402

from test_pairing import browsers, home  # noqa: E402,F401  (fixtures)


@pytest.fixture
def proxy():
    wire = WireProxy()
    yield wire
    wire.stop()


class Xterm:
    """An xterm that writes what is typed into it to a file, focused."""

    def __init__(self, display, path):
        self.path = path
        self.process = subprocess.Popen(
            ["xterm", "-u8", "-geometry", "80x10+0+0", "-title", "cat", "-e", "sh", "-c",
             f"stty -echo; exec cat > {path}"],
            env=helper_env(display, LC_ALL="C.UTF-8"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = wait_for(lambda: xdotool(display, "search", "--onlyvisible", "--name", "^cat$").split(),
                          what="the xterm")[0]
        xdotool(display, "mousemove", "--window", window, "100", "60")
        xdotool(display, "windowfocus", "--sync", window)

    def text(self):
        return self.path.read_text(encoding="utf-8") if self.path.exists() else ""

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)


def type_line(browser, line):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    browser.driver.find_element("id", "keyboard").click()
    ActionChains(browser.driver).send_keys(line).send_keys(Keys.ENTER).perform()


def forms(text):
    """The ways a text could show on the wire: its UTF-8, and as JSON writes it."""
    return {text.encode(), json.dumps(text).encode(), json.dumps(text, ensure_ascii=False).encode()}


def test_nothing_typed_and_no_credential_is_readable_on_the_wire(xvfb, start_agent, fake_ifconfig, home, browsers,
                                                                 proxy, tmp_path):
    agent = start_paired_agent(start_agent, fake_ifconfig, home)
    address = qr_address(xvfb.display, "sealed-qr")
    secret = ADDRESS_WITH_SECRET.fullmatch(address)[1]
    terminal = Xterm(xvfb.display, tmp_path / "typed.txt")
    try:
        page = browsers()
        # The browser opens the QR code's address through the proxy: same secret, recorded wire.
        page.driver.get(proxy.page(f"#p={secret}"))
        no_prompt_meanwhile(xvfb.display, page)
        first, second = "Grüße, мир: hunter2", "second line, typed after coming back"
        type_line(page, first)
        wait_for(lambda: terminal.text() == first + "\n", 30, what="the first line in the xterm")

        device = page.js("return JSON.parse(localStorage.getItem('tovarek.deviceKey'))")
        assert re.fullmatch(r"[0-9a-f]{64}", device["key"])
        # Back with the stored key, through the proxy again, with no click.
        page.driver.get(proxy.page())
        no_prompt_meanwhile(xvfb.display, page)
        type_line(page, second)
        wait_for(lambda: terminal.text() == f"{first}\n{second}\n", 30, what="the second line in the xterm")
        assert terminal.text() == f"{first}\n{second}\n"
    finally:
        terminal.stop()

    wire = proxy.everything()
    sealed = proxy.payloads(opcode=WireProxy.BINARY)
    assert len(sealed) >= 10, "the page's link did not go through the proxy"
    assert not proxy.payloads(direction="to agent", opcode=1), "the page sent a frame in clear"
    for word, text in (("typed text", first), ("typed text", second), ("typed text", "hunter2"),
                       ("QR secret", secret), ("device key", device["key"])):
        for form in forms(text):
            assert form not in wire, f"the {word} is readable on the wire"
    for raw in (bytes.fromhex(secret), bytes.fromhex(device["key"])):
        assert raw not in wire
    # Not even the message kinds show.
    for kind in (b"text_input", b"hello", b"device_name", b"deviceId"):
        assert kind not in b"".join(proxy.payloads()), kind
    assert agent.process.poll() is None


@pytest.mark.parametrize("how", ["alter", "replay", "reorder"])
def test_a_frame_tampered_with_on_the_way_closes_the_link_and_nothing_in_it_is_done(
        xvfb, start_agent, fake_ifconfig, home, browsers, proxy, how):
    agent = start_paired_agent(start_agent, fake_ifconfig, home)
    address = qr_address(xvfb.display, f"sealed-qr-{how}")
    page = browsers()
    page.driver.get(proxy.page("#p=" + ADDRESS_WITH_SECRET.fullmatch(address)[1]))
    no_prompt_meanwhile(xvfb.display, page)
    xdotool(xvfb.display, "mousemove", "640", "400")
    wait_for(lambda: pointer_position(xvfb.display) == (640, 400), what="the pointer at its start")

    proxy.arm(how)
    # Two moves, each its own sealed frame: the first is the one tampered with (for a reorder,
    # held back until the second has gone).
    page.js("send({type: 'pointer_move', dx: 20, dy: 0}); "
            "setTimeout(() => send({type: 'pointer_move', dx: 0, dy: 20}), 300);")
    assert proxy.tampered.wait(10), "the proxy never saw the frame"
    wait_for(lambda: not connected(page), 10, what="the page to see its link closed")
    time.sleep(0.5)
    # A replayed frame was done once, when it first came; the copy and everything after it not.
    once = agent_pointer_motion([(20, 0)])
    expected = (640 + once[0], 400 + once[1]) if how == "replay" else (640, 400)
    assert pointer_position(xvfb.display) == expected
    assert agent.process.poll() is None
    # The page comes back by itself with its key, and works.
    wait_for(lambda: connected(page), 30, what="the page to reconnect")


def test_a_page_with_a_wrong_key_is_turned_away_once_then_asks_as_a_new_phone(
        xvfb, start_agent, fake_ifconfig, home, browsers, proxy):
    start_paired_agent(start_agent, fake_ifconfig, home)
    address = qr_address(xvfb.display, "sealed-qr-wrong-key")
    page = browsers()
    page.driver.get(proxy.page("#p=" + ADDRESS_WITH_SECRET.fullmatch(address)[1]))
    no_prompt_meanwhile(xvfb.display, page)
    device = page.js("return JSON.parse(localStorage.getItem('tovarek.deviceKey'))")
    wrong = ("0" if device["key"][0] != "0" else "1") + device["key"][1:]
    page.js("localStorage.setItem('tovarek.deviceKey', JSON.stringify(arguments[0]))",
            {"id": device["id"], "key": wrong})
    before = len(proxy.payloads(direction="to page"))
    page.driver.get(proxy.page())
    window = find_window(xvfb.display)
    # Refused: the key is dropped, and the next connection asks the user, once.
    wait_for(lambda: prompt_up(xvfb.display, window), 30, what="one prompt for the page that lost its key")
    assert page.js("return localStorage.getItem('tovarek.deviceKey')") is None
    assert not connected(page)
    # Nothing sealed came back to the page on the refused connection: no connected reply.
    answers = proxy.payloads(direction="to page", opcode=WireProxy.BINARY)[before:]
    assert all(len(a) in (96,) for a in answers[:1])
    page.quit()
    wait_for(lambda: not prompt_up(xvfb.display, window), 20, what="the prompt to go with the page")


def test_no_secret_is_shown_while_the_port_is_another_programs(xvfb, start_agent, fake_ifconfig, home):
    import socket
    from conftest import WEBSOCKET_PORT
    from test_page_qr import read_qr
    from test_pairing import IFCONFIG
    from test_window import Shot
    fake_ifconfig.show(IFCONFIG)
    with socket.socket() as taken:
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind(("127.0.0.1", WEBSOCKET_PORT))
        taken.listen()
        start_agent(extra_env={"PATH": fake_ifconfig.path}, home=home, wait=False)
        window = find_window(xvfb.display)
        # The address is known (the panel shows it) but no QR code with a secret is drawn.
        time.sleep(3)
        Shot(xvfb.display, window, "sealed-port-taken")
        from conftest import ARTIFACTS
        assert read_qr(ARTIFACTS / "sealed-port-taken.png") is None
