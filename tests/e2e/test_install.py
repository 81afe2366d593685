"""The agent as `cmake --install` (and so `make install`) lays it out: installed into a
temporary prefix and run from there."""
import os
import shlex
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import pytest

from conftest import BUILD_DIR, find_window, wait_for, xdotool
from test_start_at_login import checkbox, click
from xkeys import Recorder, settle

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


@pytest.fixture(scope="module")
def prefix(installed_prefix):
    return installed_prefix


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    entry, group = {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            group = line
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key] = value
    return entry


def png_size(path):
    data = path.read_bytes()[:24]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


def test_install_puts_agent_helpers_menu_entry_and_icons_under_the_prefix(prefix):
    assert os.access(prefix / "bin" / "tovarek", os.X_OK)
    for helper in ("osascript", "screencapture"):
        assert os.access(prefix / "libexec" / "tovarek" / helper, os.X_OK), helper

    path = prefix / "share" / "applications" / "tovarek.desktop"
    entry = desktop_entry(path)
    assert entry["Type"] == "Application"
    assert entry["Name"] == "Tovarek"
    assert entry["Icon"] == "tovarek"
    assert "Utility" in entry["Categories"].split(";")
    # Exec names the installed agent, quoted because of the space, so the menu starts it even
    # where that bin/ is not on the search path.
    assert shlex.split(entry["Exec"]) == [str(prefix / "bin" / "tovarek")]
    checked = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr

    for size in ICON_SIZES:
        icon = prefix / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" / "tovarek.png"
        assert png_size(icon) == (size, size)


def test_installed_agent_types_a_phones_text_through_its_installed_helpers(
        xvfb, start_agent, phone_factory, prefix):
    # Nothing else on the search path provides the helpers: only the installed ones can type.
    for helper in ("osascript", "screencapture"):
        assert shutil.which(helper) is None, shutil.which(helper)
    start_agent(fakes=False, binary=prefix / "bin" / "tovarek")

    # Started after the agent so that the agent's window cannot take the focus from it.
    recorder = Recorder(xvfb.display)
    try:
        phone = phone_factory()
        assert phone.hello()["type"] == "connected"
        phone.send({"type": "text_input", "text": "Installed, ünïcode"})
        settle(lambda: recorder.text() == "Installed, ünïcode")
        assert recorder.text() == "Installed, ünïcode"
    finally:
        recorder.stop()


def test_installed_agent_at_login_starts_from_the_installed_path(xvfb, start_agent, prefix, tmp_path):
    # The prefix has a space: the autostart entry must quote the path as desktop entries do.
    agent = start_agent(binary=prefix / "bin" / "tovarek",
                        extra_env={"XDG_CONFIG_HOME": str(tmp_path / "config")})
    window = find_window(xvfb.display)
    xdotool(xvfb.display, "mousemove", "--window", window, "2", "2")
    box = wait_for(lambda: checkbox(xvfb.display, window), what="the Start at login checkbox")
    click(xvfb.display, window, box)
    entry = tmp_path / "config" / "autostart" / "tovarek.desktop"
    wait_for(entry.exists, what="the autostart entry")
    assert shlex.split(desktop_entry(entry)["Exec"]) == [str(prefix / "bin" / "tovarek")]
    checked = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert agent.process.poll() is None
