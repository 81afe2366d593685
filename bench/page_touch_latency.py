#!/usr/bin/env python3
"""Touchpad page benchmark: the page's size, and the time from a synthetic touch in a real browser
to the X pointer moving.

Headless Chromium (phone viewport, touch emulation) loads the page from the real agent on a
private Xvfb; the page is allowed in the window as a user would. Each sample is one one-finger
touch move sent with the DevTools protocol's Input.dispatchTouchEvent; the clock runs from just
before that command to the first XQueryPointer reply showing the pointer elsewhere (polled
through Xlib every 0.2 ms). It therefore includes the DevTools round trip, the page's handler, the
WebSocket, the agent and the X server. Samples are paced 25 ms apart, alternating direction.
Everything runs on 127.0.0.1; everything started here is stopped here.

    flock /tmp/tovarek-e2e.lock python3 bench/page_touch_latency.py [samples]
Writes bench/page-last-run.md and prints the same lines.
"""
import ctypes
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from conftest import Agent, Xvfb, approve_in_window, find_window, prompt_buttons, wait_for  # noqa: E402
from test_page_browser import PAGE, Browser  # noqa: E402
from test_page_http import exchange, request  # noqa: E402


class Pointer:
    """XQueryPointer on the root window, through Xlib with ctypes."""

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        self.root = self.x11.XDefaultRootWindow(self.dpy)
        self.fields = [ctypes.c_ulong(), ctypes.c_ulong()] + [ctypes.c_int() for _ in range(4)] + [ctypes.c_uint()]

    def position(self):
        self.x11.XQueryPointer(ctypes.c_void_p(self.dpy), ctypes.c_ulong(self.root),
                               *[ctypes.byref(f) for f in self.fields])
        return self.fields[2].value, self.fields[3].value

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 400
    xvfb = Xvfb()
    agent = Agent(xvfb.display).wait_ready()
    browser = Browser()
    pointer = Pointer(xvfb.display)
    lines = []
    try:
        sizes = {path: len(exchange(request(path=path))[2])
                 for path in ("/", "/touchpad.js", "/touchpad.css", "/manifest.webmanifest", "/icon.png")}
        page_bytes = sum(v for k, v in sizes.items() if k != "/icon.png")
        lines.append(f"| page_bytes (HTML + script + style + manifest) | {page_bytes} | bytes |")
        lines.append(f"| page_icon_bytes | {sizes['/icon.png']} | bytes |")

        browser.driver.get(PAGE)
        window = find_window(xvfb.display)
        wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt")
        approve_in_window(xvfb.display)
        wait_for(lambda: browser.status().startswith("Connected to "), what="the page connected")

        x, y = browser.centre_of("pad")
        browser.touch("touchStart", [(x, y)])
        latencies, commands, lost = [], [], 0
        for i in range(samples):
            x += 20 if i % 2 == 0 else -20
            before = pointer.position()
            start = time.perf_counter()
            browser.touch("touchMove", [(x, y)])
            commands.append((time.perf_counter() - start) * 1000)
            deadline = start + 1.0
            # Short sleeps between polls leave the two cores to the browser, agent and X server.
            while pointer.position() == before and time.perf_counter() < deadline:
                time.sleep(0.0002)
            end = time.perf_counter()
            if end >= deadline:
                lost += 1
            else:
                latencies.append((end - start) * 1000)
            time.sleep(0.025)
        browser.touch("touchEnd", [])
        lines.append(f"| page_touch_to_x_motion_p50 | {statistics.median(latencies):.2f} | ms |")
        lines.append(f"| page_touch_to_x_motion_p99 | {percentile(latencies, 99):.2f} | ms |")
        lines.append(f"| page_touch_to_x_motion_max | {max(latencies):.2f} | ms |")
        lines.append(f"| devtools_touch_command_p50 (the command's own round trip, inside the above) | "
                     f"{statistics.median(commands):.2f} | ms |")
        lines.append(f"| devtools_touch_command_p99 | {percentile(commands, 99):.2f} | ms |")
        lines.append(f"| page_touch_samples | {len(latencies)} | |")
        lines.append(f"| page_touch_lost | {lost} | |")
    finally:
        pointer.close()
        browser.quit()
        agent.stop()
        xvfb.stop()
    table = "| figure | value | unit |\n|---|---|---|\n" + "\n".join(lines) + "\n"
    print(table)
    (ROOT / "bench" / "page-last-run.md").write_text(table)


if __name__ == "__main__":
    main()
