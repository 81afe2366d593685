"""Work per phone is bounded: a command that hangs is ended at its time limit with everything it
started, and the phone's next message is performed."""
import json
import os
import socket
import struct
import threading
import time

from conftest import pointer_position, process_gone, wait_for, xdotool

MUTE = {"type": "system_action", "action": "volume_mute"}
# The agent's limit for a short script, and what ending it may add on a loaded machine.
LIMIT_S = 10
SLACK_S = 5


def test_a_hanging_osascript_is_ended_at_its_limit_and_the_next_message_is_performed(
        xvfb, start_agent, phone_factory):
    # The mute toggle's first script never ends by itself (a sleep far past the limit).
    agent = start_agent(extra_env={"TOVAREK_FAKE_SLEEP": "300", "TOVAREK_FAKE_SLEEP_RUNS": "1"})
    xdotool(xvfb.display, "mousemove", "400", "300")
    phone = phone_factory()
    assert phone.hello("Pixel")["type"] == "connected"
    phone.send(MUTE)
    pids_file = agent.home / "osascript.pids"
    pids = wait_for(lambda: pids_file.exists() and [int(p) for p in pids_file.read_text().split()],
                    what="the hanging osascript to run")
    started = time.monotonic()
    phone.send({"type": "pointer_move", "dx": 10, "dy": 0})

    # The shell and its sleep are ended together, within the limit and its grace.
    wait_for(lambda: all(process_gone(pid) for pid in pids), timeout=LIMIT_S + SLACK_S,
             what="the hanging osascript and its sleep to be ended")
    took = time.monotonic() - started
    assert took > LIMIT_S - 1, f"ended after {took:.1f}s, before its limit"
    # The query failed, so the toggle mutes; then the move queued behind it is performed.
    wait_for(lambda: [r for r in agent.recorded() if r[0] == "osascript"] == [
        ["osascript", "-e", "output muted of (get volume settings)"],
        ["osascript", "-e", "set volume with output muted"]], what="the mute script after the failed query")
    wait_for(lambda: pointer_position(xvfb.display)[0] > 400, what="the move after the hanging script")
    log = agent.stderr_text()
    assert log.count("osascript did not finish within 10 s; ended") == 1, log


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def masked_frames(text, count):
    """count copies of a client's text frame; an all-zero mask leaves the payload as it is."""
    payload = text.encode()
    assert len(payload) < 126
    return (struct.pack("!BB", 0x81, 0x80 | len(payload)) + b"\0\0\0\0" + payload) * count


# A million pointer motions, some 40 MB on the wire: held unbounded, their queue alone would take
# some 40 MiB. The bound keeps the agent's queue to 4,096 messages (about 256 KiB); what its
# resident size may grow by while they wait leaves room for the read buffer and the allocator.
FLOOD_FRAMES = 1_000_000
RSS_GROWTH_BOUND_KIB = 16 * 1024


def test_a_flooding_phone_is_held_back_and_a_second_phones_pointer_goes_on(xvfb, start_agent, phone_factory):
    # The mute toggle's query holds the first phone's worker for a few seconds.
    agent = start_agent(extra_env={"TOVAREK_FAKE_SLEEP": "6", "TOVAREK_FAKE_SLEEP_RUNS": "1"})
    pid = agent.process.pid
    flooding = phone_factory()
    assert flooding.hello("Pixel")["type"] == "connected"
    other = phone_factory()
    assert other.hello("Tablet")["type"] == "connected"
    xdotool(xvfb.display, "mousemove", "200", "200")
    flooding.send(MUTE)
    pids_file = agent.home / "osascript.pids"
    pids = wait_for(lambda: pids_file.exists() and [int(p) for p in pids_file.read_text().split()],
                    what="the slow osascript to run")
    before = rss_kib(pid)

    # The flood goes straight to the phone's socket, from a thread: the write blocks once the
    # agent stops reading.
    raw = socket.socket(fileno=os.dup(flooding.ws.transport.get_extra_info("socket").fileno()))
    raw.setblocking(True)
    flood = masked_frames(json.dumps({"type": "pointer_move", "dx": 1, "dy": 0}), FLOOD_FRAMES)
    done = threading.Event()

    def write():
        raw.sendall(flood)
        done.set()

    writer = threading.Thread(target=write)
    writer.start()
    peak = before
    try:
        # While the first worker is held, the second phone moves the pointer up and to the left.
        for _ in range(5):
            other.send({"type": "pointer_move", "dx": -4, "dy": -4})
        while not all(process_gone(p) for p in pids):
            peak = max(peak, rss_kib(pid))
            if pointer_position(xvfb.display)[1] < 200:
                break
            time.sleep(0.05)
        assert pointer_position(xvfb.display)[1] < 200, "the second phone's pointer waited for the first phone"
        assert not all(process_gone(p) for p in pids), "the script ended before the second phone's move was seen"
        assert not done.is_set(), "the agent read the whole flood while the worker was held"
        deadline = time.monotonic() + 120
        while not done.is_set() and time.monotonic() < deadline:
            peak = max(peak, rss_kib(pid))
            time.sleep(0.05)
        assert done.is_set(), "the flood was never read to its end"
    finally:
        writer.join(timeout=130)
        raw.close()
    assert agent.process.poll() is None, agent.stderr_text()
    assert peak - before < RSS_GROWTH_BOUND_KIB, f"the agent grew by {(peak - before) / 1024:.1f} MiB"
