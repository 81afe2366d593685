"""The window shows phones without the app where the touchpad page is: the address and a QR code
of it that a camera reads back, both following "Refresh IP"."""
import re
import shutil
import subprocess

import pytest

from conftest import ARTIFACTS, find_window, wait_for, xdotool
from test_window import READY, Shot, refresh_button_centre, screenshot_when

ZBARIMG = shutil.which("zbarimg")
if not ZBARIMG:
    pytest.skip("zbar-tools is not installed", allow_module_level=True)


def read_qr(path):
    """The text of the QR code in the image file, as zbarimg reads it; None if it finds none."""
    result = subprocess.run([ZBARIMG, "--raw", "-q", "-Sdisable", "-Sqrcode.enable", str(path)],
                            capture_output=True, text=True, timeout=30)
    return result.stdout.strip() if result.returncode == 0 else None


def page_address(text, host):
    """Whether text is the page's address at host with a one-time pairing secret."""
    return text is not None and re.fullmatch(rf"http://{re.escape(host)}:38475/#p=[0-9a-f]{{32}}", text) is not None


def test_the_qr_code_reads_back_as_the_page_address_and_follows_refresh(xvfb, start_agent, fake_ifconfig):
    fake_ifconfig.show("eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
                       "        inet 192.168.100.200  netmask 255.255.255.0  broadcast 192.168.100.255\n")
    start_agent(extra_env={"PATH": fake_ifconfig.path})
    window = find_window(xvfb.display)
    shot = screenshot_when(xvfb.display, window, "window-qr", lambda s: s.ink(READY) >= 20, "the ready panel")
    assert page_address(read_qr(ARTIFACTS / "window-qr.png"), "192.168.100.200")

    fake_ifconfig.show("        inet 10.1.1.1  netmask 255.255.255.0\n")
    x, y = refresh_button_centre(shot)
    xdotool(xvfb.display, "mousemove", "--window", window, str(x), str(y), "click", "1")

    def new_code():
        Shot(xvfb.display, window, "window-qr-refreshed")
        return page_address(read_qr(ARTIFACTS / "window-qr-refreshed.png"), "10.1.1.1")
    wait_for(new_code, 15, interval=0.2, what="the QR code of the new address")

    # At the window's smallest size the code still fits below the button and reads back.
    xdotool(xvfb.display, "windowsize", window, "520", "620")

    def small_code():
        shot = Shot(xvfb.display, window, "window-qr-smallest")
        return (shot.width, shot.height) == (520, 620) and \
            page_address(read_qr(ARTIFACTS / "window-qr-smallest.png"), "10.1.1.1")
    wait_for(small_code, 15, interval=0.2, what="the code at the smallest window size")
