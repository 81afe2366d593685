"""What a client that is not let in may cost the agent: it says hello within 10 s or is closed, a
message before admission is at most 64 KiB (an unfinished 40 MiB one is not held), at most 8
connections per address and 64 in all wait for admission (more are closed at once, while other
addresses and let-in phones carry on), and the agent runs with its descriptor limit raised."""
import socket
import struct
import time

from conftest import WEBSOCKET_PORT, wait_for
from test_hostile import HANDSHAKE, RawWebSocket


def closed_by_agent(sock, within):
    """Whether the agent closes sock within `within` seconds (reading and dropping anything)."""
    sock.settimeout(within)
    deadline = time.monotonic() + within
    try:
        while time.monotonic() < deadline:
            if not sock.recv(65536):
                return True
    except (socket.timeout, TimeoutError):
        return False
    except OSError:
        return True
    return False


def connect_from(address):
    sock = socket.socket()
    sock.bind((address, 0))
    sock.connect(("127.0.0.1", WEBSOCKET_PORT))
    return sock


def agent_rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def test_a_client_that_never_says_hello_is_closed_after_10_seconds(start_agent):
    start_agent()
    started = time.monotonic()
    silent = socket.create_connection(("127.0.0.1", WEBSOCKET_PORT))
    upgraded = RawWebSocket()  # the WebSocket handshake done, then nothing
    assert closed_by_agent(silent, 20)
    assert closed_by_agent(upgraded.sock, 20)
    assert 9 <= time.monotonic() - started <= 16


def test_an_unfinished_40_mib_message_before_hello_is_refused_not_held(start_agent):
    agent = start_agent()
    before = agent_rss_kib(agent.process.pid)
    big = RawWebSocket()
    # A text frame announcing 40 MiB, of which 1 MiB is sent: refused as its header arrives.
    big.sock.sendall(struct.pack("!BBQ", 0x81, 0x80 | 127, 40 << 20) + b"\0\0\0\0")
    try:
        big.sock.sendall(b" " * (1 << 20))
    except OSError:
        pass
    assert closed_by_agent(big.sock, 5)
    # The same in many small frames: refused once it passes 64 KiB.
    fragments = RawWebSocket()
    try:
        fragments.send_frame(b" " * 60000, 0x1, fin=False)
        for _ in range(40):
            fragments.send_frame(b" " * 60000, 0x0, fin=False)
    except OSError:
        pass
    assert closed_by_agent(fragments.sock, 5)
    assert agent_rss_kib(agent.process.pid) - before < 8 * 1024


def test_at_most_8_per_address_and_64_in_all_wait_and_others_carry_on(start_agent, phone_factory):
    start_agent()
    waiting = [connect_from("127.0.0.1") for _ in range(8)]
    time.sleep(0.3)
    ninth = connect_from("127.0.0.1")
    assert closed_by_agent(ninth, 3), "a ninth waiting connection from one address was kept"
    other = connect_from("127.0.0.2")
    assert not closed_by_agent(other, 1), "another address was turned away"
    waiting.append(other)
    # Up to 64 in all, from eight addresses.
    for n in range(2, 9):
        for _ in range(8 if n > 2 else 7):
            waiting.append(connect_from(f"127.0.0.{n}"))
    time.sleep(0.3)
    assert len(waiting) == 64
    beyond = connect_from("127.0.0.20")
    assert closed_by_agent(beyond, 3), "a 65th waiting connection was kept"
    # A place is given back when a waiting connection goes.
    waiting.pop().close()
    time.sleep(0.3)
    again = connect_from("127.0.0.20")
    assert not closed_by_agent(again, 1)
    for sock in waiting + [again]:
        sock.close()


def test_the_agent_runs_with_its_descriptor_limit_raised(start_agent):
    agent = start_agent()
    limits = open(f"/proc/{agent.process.pid}/limits").read()
    line = next(line for line in limits.splitlines() if line.startswith("Max open files"))
    soft, hard = line.split()[3:5]
    assert soft == hard, line
