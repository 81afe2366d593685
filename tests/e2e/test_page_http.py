"""The touchpad page over plain HTTP from the real agent: what each request gets, kept as a
table in tests/e2e/artifacts/http-cases.md."""
import socket

import pytest

from conftest import ARTIFACTS, WEBSOCKET_PORT

HOST = f"127.0.0.1:{WEBSOCKET_PORT}"
PLAIN = "text/plain; charset=utf-8"
COMMON = {"cache-control": "no-store", "x-content-type-options": "nosniff", "connection": "close"}


def exchange(request):
    """Sends raw request bytes; returns (status, headers with lower-case names, body) once the
    agent has closed the connection."""
    with socket.create_connection(("127.0.0.1", WEBSOCKET_PORT), timeout=15) as sock:
        sock.sendall(request)
        data = b""
        try:
            while chunk := sock.recv(65536):
                data += chunk
        except ConnectionResetError:
            pass
    head, _, body = data.partition(b"\r\n\r\n")
    status_line, *lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return int(status_line.split()[1]), headers, body


def request(method="GET", path="/", host=HOST, extra=""):
    host_line = f"Host: {host}\r\n" if host is not None else ""
    return f"{method} {path} HTTP/1.1\r\n{host_line}{extra}\r\n".encode()


OVERSIZED = "X-Filler: " + "a" * (9 * 1024) + "\r\n"

# (name, request, status, content type); every answer also carries COMMON and a policy.
CASES = [
    ("GET /", request(), 200, "text/html; charset=utf-8"),
    ("GET / with a query", request(path="/?source=homescreen"), 200, "text/html; charset=utf-8"),
    ("HEAD /", request("HEAD"), 200, "text/html; charset=utf-8"),
    ("GET /touchpad.js", request(path="/touchpad.js"), 200, "text/javascript; charset=utf-8"),
    ("GET /touchpad.css", request(path="/touchpad.css"), 200, "text/css; charset=utf-8"),
    ("GET /manifest.webmanifest", request(path="/manifest.webmanifest"), 200, "application/manifest+json"),
    ("GET /icon.png", request(path="/icon.png"), 200, "image/png"),
    ("HEAD /icon.png", request("HEAD", "/icon.png"), 200, "image/png"),
    ("GET by localhost", request(host=f"localhost:{WEBSOCKET_PORT}"), 200, "text/html; charset=utf-8"),
    ("GET with its own Origin", request(extra=f"Origin: http://{HOST}\r\n"), 200, "text/html; charset=utf-8"),
    ("GET /index.html", request(path="/index.html"), 404, PLAIN),
    ("HEAD /missing", request("HEAD", "/missing"), 404, PLAIN),
    ("POST /", request("POST", extra="Content-Length: 5\r\n") + b"hello", 405, PLAIN),
    ("OPTIONS *", request("OPTIONS", "*"), 405, PLAIN),
    ("DELETE /icon.png", request("DELETE", "/icon.png"), 405, PLAIN),
    ("headers over 8 KiB", request(extra=OVERSIZED), 431, PLAIN),
    ("Host of another domain", request(host=f"attacker.example:{WEBSOCKET_PORT}"), 403, PLAIN),
    ("Origin of another site", request(extra="Origin: https://example.org\r\n"), 403, PLAIN),
    ("not HTTP", b"HELLO THERE\r\n\r\n", 400, PLAIN),
]


@pytest.fixture(scope="module")
def table():
    rows = []
    yield rows
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    lines = ["| request | status | Content-Type | Content-Length | body bytes | other headers |",
             "|---|---|---|---|---|---|"]
    for name, status, headers, body in rows:
        others = "; ".join(f"{k}: {v}" for k, v in headers.items()
                           if k not in ("content-type", "content-length", "content-security-policy"))
        lines.append(f"| {name} | {status} | {headers.get('content-type', '')} | "
                     f"{headers.get('content-length', '')} | {len(body)} | {others} |")
    csp = next(h["content-security-policy"] for n, s, h, _ in rows if n == "GET /")
    lines += ["", f"Content-Security-Policy of the page: `{csp}`", ""]
    (ARTIFACTS / "http-cases.md").write_text("\n".join(lines))


@pytest.fixture(scope="module")
def agent(xvfb):
    from conftest import Agent, port_accepts, wait_for
    started = Agent(xvfb.display).wait_ready()
    yield started
    started.stop()
    wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")


@pytest.mark.parametrize("name, raw, status, content_type", CASES, ids=[c[0] for c in CASES])
def test_http_case(agent, table, name, raw, status, content_type):
    got_status, headers, body = exchange(raw)
    table.append((name, got_status, headers, body))
    assert got_status == status
    assert headers["content-type"] == content_type
    for key, value in COMMON.items():
        assert headers[key] == value, key
    assert "default-src 'none'" in headers["content-security-policy"]
    if status == 405:
        assert headers["allow"] == "GET, HEAD"
    if name.startswith("HEAD"):
        _, get_headers, get_body = exchange(request("GET", raw.split()[1].decode()))
        assert body == b""
        assert headers["content-length"] == get_headers["content-length"]
    else:
        assert int(headers["content-length"]) == len(body) > 0


def test_the_page_policy_names_the_socket_to_the_host_asked_for(agent):
    _, headers, _ = exchange(request())
    assert f"connect-src 'self' ws://{HOST};" in headers["content-security-policy"]
    assert "script-src 'self';" in headers["content-security-policy"]


def test_the_page_stays_small(agent):
    sizes = {path: len(exchange(request(path=path))[2])
             for path in ("/", "/touchpad.js", "/pairing.js", "/sha256.js", "/nacl-fast.js", "/touchpad.css", "/manifest.webmanifest")}
    # The page's own files stay small; the two vendored libraries (HMAC-SHA-256 and NaCl) are as
    # their releases ship them, and the whole still loads in a moment over Wi-Fi.
    own = {path: size for path, size in sizes.items() if path not in ("/sha256.js", "/nacl-fast.js")}
    assert sum(own.values()) < 50 * 1024, own
    assert sum(sizes.values()) < 150 * 1024, sizes
