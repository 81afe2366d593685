"""Web pages other than the agent's own cannot open the phone link: a WebSocket handshake from a
foreign origin, or from a page whose host name is not this computer's (DNS rebinding), is refused
with 403 before any hello is read, so the user is never asked about it. The phone app sends no
Origin and may reach the computer by any name its network gives it."""
import asyncio
import json
import socket
import struct

import pytest
import websockets

from conftest import WEBSOCKET_PORT, approve_in_window, find_window, prompt_buttons, wait_for

KEY = "dGhlIHNhbXBsZSBub25jZQ=="
OWN = f"127.0.0.1:{WEBSOCKET_PORT}"


def masked_text_frame(text):
    """A client's text frame; an all-zero mask leaves the payload as it is."""
    payload = text.encode()
    assert len(payload) < 126
    return struct.pack("!BB", 0x81, 0x80 | len(payload)) + b"\0\0\0\0" + payload


def handshake(host=OWN, origin=None):
    """Sends an upgrade request with a hello right behind it, as a page would once connected;
    returns the agent's answer head and whether the agent then closed the connection."""
    lines = ["GET / HTTP/1.1", f"Host: {host}", "Upgrade: websocket", "Connection: Upgrade",
             f"Sec-WebSocket-Key: {KEY}", "Sec-WebSocket-Version: 13"]
    if origin is not None:
        lines.append(f"Origin: {origin}")
    request = ("\r\n".join(lines) + "\r\n\r\n").encode()
    hello = masked_text_frame(json.dumps({"type": "hello", "device_name": "Intruder"}))
    with socket.create_connection(("127.0.0.1", WEBSOCKET_PORT), timeout=15) as sock:
        sock.sendall(request + hello)
        received = b""
        while b"\r\n\r\n" not in received:
            chunk = sock.recv(4096)
            if not chunk:
                break
            received += chunk
        head = received.split(b"\r\n\r\n")[0].decode("latin-1")
        closed = False
        if head.startswith("HTTP/1.1 403"):
            try:
                while sock.recv(4096):
                    pass
                closed = True
            except ConnectionResetError:
                closed = True
        return head, closed


@pytest.mark.parametrize("host, origin", [
    (OWN, "https://example.org"),
    (OWN, "null"),
    (OWN, f"http://127.0.0.1:{WEBSOCKET_PORT + 1}"),
    (f"attacker.example:{WEBSOCKET_PORT}", f"http://attacker.example:{WEBSOCKET_PORT}"),
    (f"mymac.fritz.box:{WEBSOCKET_PORT}", "https://example.org"),
], ids=["other site", "sandboxed frame", "other port", "foreign host and its origin", "router's name, other site"])
def test_foreign_pages_are_refused_before_any_hello(xvfb, start_agent, host, origin):
    start_agent()
    window = find_window(xvfb.display)
    # Without a prompt the first row of buttons is the one of "Refresh IP".
    without_prompt = wait_for(lambda: prompt_buttons(xvfb.display, window), what="the window drawn")
    head, closed = handshake(host, origin)
    status, *headers = head.split("\r\n")
    assert status.startswith("HTTP/1.1 403"), head
    assert "Cache-Control: no-store" in headers
    assert closed
    # The hello that followed the request was never read: nobody is asked about "Intruder".
    assert prompt_buttons(xvfb.display, window) == without_prompt


@pytest.mark.parametrize("origin", [f"http://{OWN}", f"ws://{OWN}", f"http://localhost:{WEBSOCKET_PORT}"])
def test_the_agents_own_origin_reaches_the_prompt(xvfb, start_agent, origin):
    start_agent()
    host = origin.split("://")[1]

    async def phone():
        # The URL gives the Host header; the socket is connected to 127.0.0.1 whatever it names.
        sock = socket.create_connection(("127.0.0.1", WEBSOCKET_PORT), timeout=10)
        async with websockets.connect(f"ws://{host}/", sock=sock, origin=origin, open_timeout=10) as ws:
            await ws.send(json.dumps({"type": "hello", "device_name": "Browser"}))
            await asyncio.get_running_loop().run_in_executor(None, wait_for_prompt)
            await asyncio.get_running_loop().run_in_executor(None, approve_in_window, xvfb.display)
            return json.loads(await asyncio.wait_for(ws.recv(), 15))

    def wait_for_prompt():
        window = find_window(xvfb.display)
        wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt")

    assert asyncio.run(phone())["type"] == "connected"


@pytest.mark.parametrize("host", [OWN, f"mymac.fritz.box:{WEBSOCKET_PORT}"], ids=["address", "router's name"])
def test_without_origin_the_handshake_opens(start_agent, host):
    start_agent()
    head, _ = handshake(host)
    assert head.startswith("HTTP/1.1 101"), head
