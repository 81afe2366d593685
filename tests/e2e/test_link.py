"""The phone link and discovery of the real agent, spoken to over loopback."""
import json
import socket

import pytest

from conftest import DISCOVERY_PORT, WEBSOCKET_PORT, discover, wait_for

REQUEST = json.dumps({"type": "discover", "protocol": "brisolde_v1"})


def compact(obj):
    return json.dumps(obj, separators=(",", ":"), sort_keys=True, ensure_ascii=False)


def expected_answer():
    return compact({"host": "127.0.0.1", "port": WEBSOCKET_PORT, "serverName": socket.gethostname(),
                    "type": "discover_response"}).encode()


def first_answer():
    """Polls until the discovery responder answers (it binds its port just after start)."""
    return wait_for(lambda: discover(REQUEST, timeout=0.2), what="a discovery answer")


def answered(payload):
    """Whether payload gets an answer. A valid request sent right after it from another port
    bounds the wait: requests are answered one at a time, in arrival order."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as tested, \
            socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as marker:
        tested.bind(("127.0.0.1", 0))
        marker.bind(("127.0.0.1", 0))
        marker.settimeout(5)
        tested.sendto(payload.encode(), ("127.0.0.1", DISCOVERY_PORT))
        marker.sendto(REQUEST.encode(), ("127.0.0.1", DISCOVERY_PORT))
        assert marker.recvfrom(4096)[0] == expected_answer()
        tested.setblocking(False)
        try:
            tested.recvfrom(4096)
            return True
        except BlockingIOError:
            return False


def test_hello_gets_the_connected_reply_with_the_host_name(start_agent, phone_factory):
    start_agent()
    phone = phone_factory(path="/any/path")
    assert phone.hello("Pixel", raw=True) == compact({"serverName": socket.gethostname(), "type": "connected"})
    phone.send("not json")
    assert phone.recv()["message"].startswith("Invalid message: ")


def test_input_before_hello_is_refused(start_agent, phone_factory):
    start_agent()
    phone = phone_factory()
    phone.send({"type": "pointer_move", "dx": 1, "dy": 1})
    assert phone.recv_raw() == '{"message":"Connect first","type":"error"}'


def test_discovery_answers_with_the_loopback_address(start_agent):
    start_agent()
    assert first_answer() == expected_answer()


@pytest.mark.parametrize("payload, expected", [
    (REQUEST + "\n", True),
    (json.dumps({"type": "discover", "protocol": "brisolde_v1", "deviceName": "Pixel"}), True),
    (json.dumps({"type": "Discover", "protocol": "brisolde_v1"}), False),
    (json.dumps({"type": "discover"}), False),
    (REQUEST + "x", False),
    (json.dumps(["discover", "brisolde_v1"]), False),
])
def test_discovery_answers_only_requests(start_agent, payload, expected):
    start_agent()
    first_answer()
    assert answered(payload) is expected


def test_taken_websocket_port_leaves_the_agent_and_discovery_running(start_agent):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as taken:
        taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        taken.bind(("127.0.0.1", WEBSOCKET_PORT))
        taken.listen()
        agent = start_agent(wait=False)
        assert first_answer() == expected_answer()
        assert agent.process.poll() is None, agent.stderr_text()
