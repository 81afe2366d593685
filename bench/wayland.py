#!/usr/bin/env python3
"""Pointer latency and typing speed on a headless Wayland desktop, beside the X11 figures of
bench/run: sway (the wlroots virtual pointer and keyboard; figures named wayland_*) or mutter
(GNOME's remote desktop session on a private session bus; figures named gnome_*).

The real agent (its window on a private Xvfb) is driven by a phone on 127.0.0.1; the recording
Wayland window of the end-to-end tests, fullscreen in the compositor, stamps each event with
CLOCK_MONOTONIC as it reads it. Prints one "name: value unit" line per figure; nothing is judged.
Needs root (the compositors run as nobody) and the built agent and tests/wayland_recorder.
    flock /tmp/tovarek-e2e.lock python3 bench/wayland.py [BUILD_DIR [sway|mutter]]
"""
import math
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
if len(sys.argv) > 1:
    os.environ["TOVAREK_BUILD_DIR"] = str(Path(sys.argv[1]).resolve())
KIND = sys.argv[2] if len(sys.argv) > 2 else "sway"
PREFIX = {"sway": "wayland", "mutter": "gnome"}[KIND]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from conftest import Agent, Phone, Xvfb, wait_for  # noqa: E402
from wayland import Compositor, WaylandRecorder  # noqa: E402

RATE_HZ = 125
SECONDS = 10
ASCII100 = ("The quick brown fox jumps over the lazy dog, 0123456789! "
            "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS?")[:100]
INTL20 = "äöüßéèçñå€жπøłΩ£¥ğשя"


def figure(name, value, unit):
    print(f"{PREFIX}_{name}: {value:.3g} {unit}", flush=True)


def percentiles(name, values):
    values = sorted(values)
    figure(f"{name}_p50", statistics.median(values), "ms")
    figure(f"{name}_p99", values[min(len(values) - 1, int(0.99 * len(values)))], "ms")
    figure(f"{name}_max", values[-1], "ms")


def place_pointer(phone, recorder, box=((400, 880), (40, 360))):
    """Moves the pointer into box, where the circles stay clear of the output's edges."""
    # Large enough to move from rest: a compositor may tell the window nothing until the pointer moves.
    phone.send({"type": "pointer_move", "dx": 5, "dy": 5})
    wait_for(lambda: recorder.positions(), what="the pointer over the window")
    for _ in range(200):
        x, y = recorder.positions()[-1]
        (left, right), (top, bottom) = box
        if left <= x <= right and top <= y <= bottom:
            return
        dx = 20 if x < left else -20 if x > right else 0
        dy = 20 if y < top else -20 if y > bottom else 0
        before = len(recorder.positions())
        phone.send({"type": "pointer_move", "dx": dx, "dy": dy})
        wait_for(lambda: len(recorder.positions()) > before, what="a placing move")
    raise AssertionError("the pointer never reached the middle of the output")


def pointer(phone, recorder):
    """One phone at RATE_HZ for SECONDS: write-to-motion latency, k-th moving frame to k-th motion.
    The path is bench/run's: 3 units a frame, the direction turning a full circle in 200 frames."""
    frames = RATE_HZ * SECONDS
    stamps = []
    before = len(recorder.events("motion"))
    start = time.monotonic()
    for i in range(frames):
        angle = 2 * math.pi * i / 200
        target = start + i / RATE_HZ
        delay = target - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        stamps.append(time.monotonic() * 1e3)
        phone.send({"type": "pointer_move", "dx": round(3 * math.cos(angle), 3), "dy": round(3 * math.sin(angle), 3)})
    try:
        wait_for(lambda: len(recorder.events("motion")) - before >= frames, 10, what="every motion")
    except AssertionError:
        pass
    motions = recorder.events("motion")[before:]
    latencies = [m["t"] - s for s, m in zip(stamps, motions)]
    percentiles(f"pointer_{RATE_HZ}hz", latencies)
    figure(f"pointer_{RATE_HZ}hz_lost", frames - len(motions), "messages")


def typing(phone, recorder, name, text):
    """Three runs: write to the last character's key press, median."""
    times = []
    for _ in range(3):
        before = len(recorder.keys())
        sent = time.monotonic() * 1e3
        phone.send({"type": "text_input", "text": text})
        wait_for(lambda: len(recorder.keys()) - before >= len(text), 60, what=f"the {name} text")
        keys = recorder.keys()[before:before + len(text)]
        if "".join(k["text"] for k in keys) != text:
            figure(f"type_{name}_wrong", 1, "runs")
        times.append(keys[-1]["t"] - sent)
    last = statistics.median(times)
    figure(f"type_{name}_last_char", last, "ms")
    figure(f"type_{name}_rate", len(text) / (last / 1e3), "char/s")


def keytaps(phone, recorder):
    latencies = []
    for _ in range(20):
        before = len(recorder.keys())
        sent = time.monotonic() * 1e3
        phone.send({"type": "key_tap", "key": "enter"})
        wait_for(lambda: len(recorder.keys()) > before, 10, what="the Return")
        latencies.append(recorder.keys()[before]["t"] - sent)
    percentiles("keytap_enter", latencies)


def main():
    xvfb = Xvfb()
    compositor = Compositor(KIND)
    recorder = agent = phone = None
    try:
        recorder = WaylandRecorder(compositor)
        agent = Agent(xvfb.display, fakes=False,
                      extra_env={**compositor.env(), "XDG_SESSION_TYPE": "wayland"}).wait_ready()
        phone = Phone(display=xvfb.display)
        assert phone.hello()["type"] == "connected"
        if KIND == "mutter":
            # A headless mutter's seat has a keyboard only once the agent's first key made one.
            phone.send({"type": "key_tap", "key": "escape"})
        wait_for(lambda: recorder.events("focus"), what="the keyboard focus")
        placer = Phone(display=xvfb.display)
        assert placer.hello()["type"] == "connected"
        place_pointer(placer, recorder)
        placer.close()
        pointer(phone, recorder)
        typing(phone, recorder, "ascii100", ASCII100)
        if KIND == "sway":  # GNOME's layout cannot type what it lacks: nothing to time
            typing(phone, recorder, "intl20", INTL20)
        keytaps(phone, recorder)
    finally:
        if phone:
            phone.close()
        if agent:
            agent.stop()
        if recorder:
            recorder.stop()
        compositor.stop()
        xvfb.stop()


if __name__ == "__main__":
    main()
