"""The "Start at login" checkbox as a user clicks it: the XDG autostart entry written and
removed, and a config folder that cannot be written to shown in the window."""
import os
import shlex
import subprocess
import time

import pytest

from conftest import AGENT, ARTIFACTS, find_window, wait_for, window_pixels, xdotool

BOX_FILL = (28, 30, 34)       # the unchecked and checked box, not hovered
BOX_HOVERED = (69, 74, 82)
CHECK_MARK = (66, 150, 250)   # the dark palette's check mark


def pixels_of(width, data, colours, box=None):
    """The (x, y) of pixels of any of colours, within box (left, top, right, bottom) if given."""
    left, top, right, bottom = box or (0, 0, width, len(data) // (3 * width))
    found = []
    for y in range(top, bottom):
        row = data[3 * y * width:3 * (y + 1) * width]
        for x in range(left, right):
            if tuple(row[3 * x:3 * x + 3]) in colours:
                found.append((x, y))
    return found


def checkbox(display, window):
    """The box's (left, top, right, bottom) in the window, found by its fill; None until drawn."""
    width, _, data = window_pixels(display, window)
    found = pixels_of(width, data, {BOX_FILL, BOX_HOVERED})
    if len(found) < 100:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    # Only the square box is drawn in these fills.
    assert abs((box[2] - box[0]) - (box[3] - box[1])) <= 2, box
    return box


def is_checked(display, window, box):
    width, _, data = window_pixels(display, window)
    return len(pixels_of(width, data, {CHECK_MARK}, box)) > 10


def notice_below(display, window, box, name=None):
    """How many pixels below the box show text in the notice colour: anti-aliased text covers
    few pixels whole, so those at least three quarters covered over the panel count. Only the
    notice colour is that much redder than blue; the other texts are bluish."""
    width, height, data = window_pixels(display, window, ARTIFACTS / f"{name}.png" if name else None)
    count = 0
    for y in range(box[3], height):
        row = data[3 * y * width:3 * (y + 1) * width]
        count += sum(1 for r, b in zip(row[0::3], row[2::3]) if r >= 200 and r - b >= 20)
    return count


def click(display, window, box):
    x, y = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
    xdotool(display, "mousemove", "--window", window, str(x), str(y))
    # A frame with the pointer over the box, then a press and release in later frames.
    time.sleep(0.15)
    xdotool(display, "mousedown", "1")
    time.sleep(0.15)
    xdotool(display, "mouseup", "1")


def open_window(xvfb, start_agent, config, binary=AGENT):
    agent = start_agent(extra_env={"XDG_CONFIG_HOME": str(config)}, binary=binary)
    window = find_window(xvfb.display)
    # The pointer away from the box, so that it shows its resting fill.
    xdotool(xvfb.display, "mousemove", "--window", window, "2", "2")
    box = wait_for(lambda: checkbox(xvfb.display, window), what="the Start at login checkbox")
    return agent, window, box


def test_clicking_writes_then_removes_the_autostart_entry(xvfb, start_agent, tmp_path, installed_prefix):
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    config = tmp_path / "config"
    entry = config / "autostart" / "tovarek.desktop"
    installed = installed_prefix / "bin" / "tovarek"
    agent, window, box = open_window(xvfb, start_agent, config, installed)
    assert not is_checked(xvfb.display, window, box)

    click(xvfb.display, window, box)
    wait_for(entry.exists, what="the autostart entry")
    lines = entry.read_text(encoding="utf-8").splitlines()
    assert lines[0] == "[Desktop Entry]"
    fields = dict(line.split("=", 1) for line in lines[1:])
    assert fields["Type"] == "Application"
    assert fields["Name"] == "Tovarek"
    assert shlex.split(fields["Exec"]) == [str(installed)]
    assert "Hidden" not in fields
    wait_for(lambda: is_checked(xvfb.display, window, box), what="the box to show the check mark")
    assert notice_below(xvfb.display, window, box, "start-at-login-on") == 0

    click(xvfb.display, window, box)
    wait_for(lambda: not entry.exists(), what="the autostart entry to be removed")
    wait_for(lambda: not is_checked(xvfb.display, window, box), what="the box to be cleared")
    assert list(entry.parent.iterdir()) == []
    assert "Start at login" not in agent.stderr_text()


def test_window_opens_with_the_state_the_system_has(xvfb, start_agent, tmp_path):
    config = tmp_path / "config"
    (config / "autostart").mkdir(parents=True)
    (config / "autostart" / "tovarek.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Tovarek\nExec=/usr/bin/tovarek\n")
    _, window, box = open_window(xvfb, start_agent, config)
    wait_for(lambda: is_checked(xvfb.display, window, box), what="the box to show the check mark")


@pytest.fixture
def read_only_folder(tmp_path):
    """A folder that cannot be written to, for root as well: a read-only mount when running as
    root, else a folder without write permission."""
    folder = tmp_path / "read-only"
    folder.mkdir()
    if os.geteuid() != 0:
        folder.chmod(0o555)
        yield folder
        folder.chmod(0o755)
        return
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", str(folder)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a read-only folder: {mounted.stderr.strip()}")
    yield folder
    subprocess.run(["umount", str(folder)], check=True)


def test_a_config_folder_that_cannot_be_written_shows_why_in_the_window(
        xvfb, start_agent, read_only_folder, installed_prefix):
    agent, window, box = open_window(xvfb, start_agent, read_only_folder, installed_prefix / "bin" / "tovarek")
    assert notice_below(xvfb.display, window, box) == 0
    click(xvfb.display, window, box)
    wait_for(lambda: notice_below(xvfb.display, window, box, "start-at-login-read-only") > 50,
             what="the reason in the window")
    assert not is_checked(xvfb.display, window, box)
    assert not (read_only_folder / "autostart").exists()
    wait_for(lambda: "Start at login" in agent.stderr_text(), what="the reason on standard error")
    message = agent.stderr_text()
    assert str(read_only_folder / "autostart") in message
    assert ("Read-only file system" in message) or ("Permission denied" in message)


# The box drawn greyed out: its fill at ImGui's disabled alpha over the panel.
BOX_DISABLED = {(31, 32, 36), (30, 32, 37), (31, 33, 37), (30, 32, 36)}


def test_a_copy_in_the_build_tree_is_never_named_at_login(xvfb, start_agent, tmp_path):
    """`make clean` would break a login that starts the build tree's agent: with no installed
    copy, the box cannot be ticked and says why, and nothing is written."""
    config = tmp_path / "config"
    agent = start_agent(extra_env={"XDG_CONFIG_HOME": str(config)})
    window = find_window(xvfb.display)
    xdotool(xvfb.display, "mousemove", "--window", window, "2", "2")

    def greyed_box():
        width, _, data = window_pixels(xvfb.display, window, ARTIFACTS / "start-at-login-build-tree.png")
        found = pixels_of(width, data, BOX_DISABLED)
        if len(found) < 100:
            return None
        xs, ys = [x for x, _ in found], [y for _, y in found]
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    box = wait_for(greyed_box, what="the greyed-out Start at login box")
    click(xvfb.display, window, box)
    time.sleep(1)
    assert not (config / "autostart").exists()
    assert not is_checked(xvfb.display, window, box)
    assert "Start at login" not in agent.stderr_text()
