"""Hostile clients cost the agent little: an allowed phone is served in full meanwhile, and
the agent's threads and descriptors come back to their idle numbers afterwards."""
import os
import resource
import socket
import struct
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from conftest import WEBSOCKET_PORT, pointer_position, wait_for, xdotool
from xkeys import Recorder
HANDSHAKE = (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
TEXT, CONTINUATION = 0x1, 0x0


class RawWebSocket:
    """A client that frames by hand, so that it can send what a library would refuse to."""

    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", WEBSOCKET_PORT), timeout=15)
        self.sock.sendall(HANDSHAKE)
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            assert chunk, "closed during the handshake"
            response += chunk
        assert response.startswith(b"HTTP/1.1 101"), response

    def send_frame(self, payload, opcode=TEXT, fin=True):
        # An all-zero mask leaves the payload as it is.
        n = len(payload)
        if n < 126:
            length = struct.pack("!B", 0x80 | n)
        elif n < 1 << 16:
            length = struct.pack("!BH", 0x80 | 126, n)
        else:
            length = struct.pack("!BQ", 0x80 | 127, n)
        self.sock.sendall(struct.pack("!B", (0x80 if fin else 0) | opcode) + length + b"\0\0\0\0" + payload)

    def read_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def read_frame(self):
        """(opcode, payload) of the server's next frame."""
        first, second = self.read_exact(2)
        n = second & 0x7F
        if n == 126:
            n = struct.unpack("!H", self.read_exact(2))[0]
        elif n == 127:
            n = struct.unpack("!Q", self.read_exact(8))[0]
        return first & 0x0F, self.read_exact(n)

    def close_code(self):
        """The code of the server's close frame; None when the connection just ends."""
        try:
            while True:
                opcode, payload = self.read_frame()
                if opcode == 0x8:
                    return struct.unpack("!H", payload[:2])[0]
        except (EOFError, OSError):
            return None

    def close(self):
        self.sock.close()


def wait_closed(sock, timeout=15):
    """Reads until the agent ends the connection; False if it does not in time."""
    sock.settimeout(timeout)
    try:
        while sock.recv(65536):
            pass
        return True
    except ConnectionResetError:
        return True
    except OSError:
        return False


def agent_threads(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("Threads:"))


def agent_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def phone_script(tag):
    """Pointer moves with text markers among them; the same moves for every tag."""
    messages = []
    for i in range(60):
        messages.append({"type": "pointer_move", "dx": (i % 7) - 2, "dy": (i % 5) - 1.5})
        if i % 6 == 5:
            messages.append({"type": "text_input", "text": f"{tag}{i}"})
    return messages


def perform(display, keys, phone, tag):
    """Sends phone_script(tag) from (800, 300); returns where the pointer ended once every
    marker has been typed."""
    xdotool(display, "mousemove", "800", "300")
    wait_for(lambda: pointer_position(display) == (800, 300), what="the pointer at its start")
    script = phone_script(tag)
    markers = "".join(m["text"] for m in script if m["type"] == "text_input")
    before = len(keys.text())
    for message in script:
        phone.send(message)
    wait_for(lambda: keys.text()[before:] == markers, 20, what=f"the {tag} markers typed in order")
    # The moves before the last marker are posted; wait for the X server to show them.
    last = [None]

    def settled():
        now = pointer_position(display)
        same, last[0] = now == last[0], now
        return now if same else None
    return wait_for(settled, interval=0.2, what="the pointer to settle")


def raise_own_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and (hard == resource.RLIM_INFINITY or soft < hard):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard if hard != resource.RLIM_INFINITY else 4096, hard))


def test_hostile_clients_do_not_hurt_an_allowed_phone(xvfb, start_agent, phone_factory, request):
    raise_own_descriptor_limit()
    agent = start_agent()
    pid = agent.process.pid
    # Started after the agent so that the agent's window cannot take the focus from it.
    keys = Recorder(xvfb.display)
    request.addfinalizer(keys.stop)
    quiet = phone_factory()
    assert quiet.hello("Pixel")["type"] == "connected"
    expected_end = perform(xvfb.display, keys, quiet, "q")
    assert expected_end != (800, 300)
    idle = (agent_threads(pid), agent_descriptors(pid))

    # A second connection of the same phone, allowed at once, made before the flood so
    # that it holds no handshake place the flood is after.
    phone = phone_factory()
    assert phone.hello("Pixel")["type"] == "connected"
    big, bad_text, deep = RawWebSocket(), RawWebSocket(), RawWebSocket()
    results = {}

    def random_bytes(_):
        with socket.create_connection(("127.0.0.1", WEBSOCKET_PORT), timeout=15) as sock:
            try:
                sock.sendall(os.urandom(2048))
            except OSError:
                pass  # closed while sending: as good as refused
            return wait_closed(sock)

    def flood():
        return [socket.create_connection(("127.0.0.1", WEBSOCKET_PORT), timeout=15) for _ in range(500)]

    def too_big():
        # 65 MiB in five frames of 13 MiB, so that only the message limit is broken.
        part = b" " * (13 * 1024 * 1024)
        try:
            for i in range(5):
                big.send_frame(part, TEXT if i == 0 else CONTINUATION, fin=i == 4)
        except OSError:
            pass
        results["big"] = big.close_code()

    def not_utf8():
        bad_text.send_frame(b'{"type":"text_input","text":"\xff\xfe"}')
        results["bad_text"] = bad_text.close_code()

    def nested():
        deep.send_frame(b'{"type":"text_input","text":' + b"[" * 200 + b"]" * 200 + b"}")
        results["deep"] = deep.read_frame()

    with ThreadPoolExecutor(max_workers=60) as pool:
        noise = pool.map(random_bytes, range(50))
        silent = pool.submit(flood)
        websocket_abuse = [pool.submit(f) for f in (too_big, not_utf8, nested)]
        end = perform(xvfb.display, keys, phone, "h")
        assert all(noise), "a random-bytes client was never closed"
        silent_sockets = silent.result(timeout=60)
        for future in websocket_abuse:
            future.result(timeout=60)

    assert end == expected_end, "pointer moves were lost or reordered under load"
    assert results["big"] in (1009, None)  # message too big, or the connection cut at once
    assert results["bad_text"] == 1007     # invalid frame payload data
    opcode, reply = results["deep"]
    assert opcode == TEXT and reply.startswith(b'{"message":"Invalid message: '), reply

    phone.close()
    for raw in (big, bad_text, deep):
        raw.close()
    # Silent connections end by the handshake time limit, whether or not their clients hang up.
    wait_for(lambda: (agent_threads(pid), agent_descriptors(pid)) == idle, 40,
             what=f"threads and descriptors back to {idle}")
    for sock in silent_sockets:
        sock.close()
    assert agent.process.poll() is None
    # And the agent still takes new connections.
    assert phone_factory().hello("Pixel")["type"] == "connected"
