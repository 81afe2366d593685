"""A loopback TCP proxy of the tests' own between a browser and the agent: it records every byte
that crosses it both ways, as an observer on the network would see them, reads the WebSocket
frames in them (unmasking the browser's, as any observer can), and on request alters, replays or
reorders one of the browser's binary frames."""
import socket
import struct
import threading

from conftest import WEBSOCKET_PORT


def read_frame(buffer):
    """(frame bytes, opcode, unmasked payload) of the first whole frame in buffer, or None."""
    if len(buffer) < 2:
        return None
    opcode = buffer[0] & 0x0F
    masked = buffer[1] & 0x80
    length = buffer[1] & 0x7F
    at = 2
    if length == 126:
        if len(buffer) < 4:
            return None
        length = struct.unpack(">H", buffer[2:4])[0]
        at = 4
    elif length == 127:
        if len(buffer) < 10:
            return None
        length = struct.unpack(">Q", buffer[2:10])[0]
        at = 10
    mask = b""
    if masked:
        if len(buffer) < at + 4:
            return None
        mask = buffer[at:at + 4]
        at += 4
    if len(buffer) < at + length:
        return None
    payload = bytes(buffer[at:at + length])
    if mask:
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return bytes(buffer[:at + length]), opcode, payload


def flip_last_byte(frame):
    """The frame with one bit of its (masked) payload's last byte changed."""
    return frame[:-1] + bytes([frame[-1] ^ 0x01])


class WireProxy:
    BINARY = 2

    def __init__(self, target_port=WEBSOCKET_PORT):
        self.target = ("127.0.0.1", target_port)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(32)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.raw = {"to agent": bytearray(), "to page": bytearray()}
        self.frames = []  # (direction, opcode, unmasked payload), in the order they crossed
        self.tamper = None  # "alter", "replay" or "reorder": done once, to the next sealed frame
        self.tampered = threading.Event()
        self.stopping = False
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def page(self, fragment=""):
        return f"http://127.0.0.1:{self.port}/{fragment}"

    def arm(self, how):
        with self.lock:
            self.tamper = how
            self.tampered.clear()

    def payloads(self, direction=None, opcode=None):
        with self.lock:
            return [p for d, o, p in self.frames if (direction is None or d == direction)
                    and (opcode is None or o == opcode)]

    def everything(self):
        """Every byte as it crossed, and every frame's payload unmasked."""
        with self.lock:
            return b"".join(bytes(chunk) for chunk in self.raw.values()) + b"".join(p for _, _, p in self.frames)

    def stop(self):
        self.stopping = True
        self.listener.close()
        for s in self.sockets:
            try:
                s.close()
            except OSError:
                pass

    def _accept(self):
        while not self.stopping:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                upstream = socket.create_connection(self.target, timeout=10)
            except OSError:
                client.close()
                continue
            upstream.settimeout(None)
            self.sockets += [client, upstream]
            threading.Thread(target=self._pump, args=(client, upstream, "to agent"), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, client, "to page"), daemon=True).start()

    def _pump(self, source, sink, direction):
        pending = bytearray()
        in_frames = False
        sealed_seen = 0  # binary frames to the agent on this connection: opening, confirmation, then sealed
        held = None
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                with self.lock:
                    self.raw[direction] += data
                pending += data
                if not in_frames:
                    end = pending.find(b"\r\n\r\n")
                    if end < 0:
                        continue
                    head = bytes(pending[:end + 4])
                    del pending[:end + 4]
                    sink.sendall(head)
                    upgrade = b"upgrade: websocket" in head.lower() or head.startswith(b"HTTP/1.1 101")
                    if not upgrade:
                        sink.sendall(bytes(pending))
                        pending.clear()
                        # Not a WebSocket: the rest passes as it comes.
                        while True:
                            data = source.recv(65536)
                            if not data:
                                return
                            with self.lock:
                                self.raw[direction] += data
                            sink.sendall(data)
                    in_frames = True
                while True:
                    found = read_frame(pending)
                    if found is None:
                        break
                    frame, opcode, payload = found
                    del pending[:len(frame)]
                    with self.lock:
                        self.frames.append((direction, opcode, payload))
                        how = self.tamper
                    out = [frame]
                    if direction == "to agent" and opcode == self.BINARY:
                        sealed_seen += 1
                        if held is not None:
                            out = [frame, held]  # reordered: the later one first
                            held = None
                            self.tampered.set()
                        elif how and sealed_seen > 3:  # past the opening, confirmation and hello
                            with self.lock:
                                self.tamper = None
                            if how == "alter":
                                out = [flip_last_byte(frame)]
                                self.tampered.set()
                            elif how == "replay":
                                out = [frame, frame]
                                self.tampered.set()
                            elif how == "reorder":
                                held, out = frame, []
                    for piece in out:
                        sink.sendall(piece)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
