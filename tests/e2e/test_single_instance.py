"""One agent per user: a second start while one runs says so and leaves, and the first keeps
serving."""
import os
import shutil
import subprocess

import pytest

from conftest import Xvfb, find_window, stop_process, wait_for, xdotool


def windows(display):
    return xdotool(display, "search", "--onlyvisible", "--name", "^Tovarek$").split()


@pytest.mark.parametrize("lock_in", ["runtime dir", "temporary dir"])
def test_second_agent_exits_0_with_its_message_and_the_first_keeps_serving(
        xvfb, start_agent, phone_factory, tmp_path, lock_in):
    if lock_in == "runtime dir":
        env = {"XDG_RUNTIME_DIR": str(tmp_path)}
        lock = tmp_path / "tovarek.lock"
    else:
        # Without a runtime directory the lock goes to a private folder of the user's own in the
        # temporary directory.
        env = {"XDG_RUNTIME_DIR": "", "TMPDIR": str(tmp_path)}
        lock = tmp_path / f"tovarek-{os.getuid()}" / "tovarek.lock"

    first = start_agent(extra_env=env)
    assert lock.exists()
    if lock_in == "temporary dir":
        assert (lock.parent.stat().st_mode & 0o777) == 0o700
    wait_for(lambda: windows(xvfb.display), what="the first window")

    second = start_agent(extra_env=env, wait=False)
    assert second.process.wait(timeout=30) == 0
    assert "Tovarek is already running for this user; its window was brought to the front." in second.stderr_text()
    assert first.process.poll() is None
    assert len(windows(xvfb.display)) == 1

    phone = phone_factory()
    assert phone.hello()["type"] == "connected"
    phone.send({"type": "pointer_move", "dx": 1, "dy": 1})
    assert phone.no_reply()


def test_a_killed_agent_leaves_no_lock_behind(xvfb, start_agent, tmp_path):
    env = {"XDG_RUNTIME_DIR": str(tmp_path)}
    first = start_agent(extra_env=env)
    first.process.kill()
    first.process.wait()
    wait_for(lambda: not windows(xvfb.display), what="the first window to go")
    # The lock went with the process: the next start is a normal one.
    start_agent(extra_env=env)
    wait_for(lambda: windows(xvfb.display), what="the new window")


@pytest.fixture
def desktop_with_window_manager():
    """A private X server with openbox, which minimizes and restores windows as desktops do."""
    if not shutil.which("openbox"):
        pytest.skip("openbox is not installed")
    server = Xvfb()
    manager = subprocess.Popen(["openbox", "--sm-disable"], env={**os.environ, "DISPLAY": server.display},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env={**os.environ, "DISPLAY": server.display},
        capture_output=True, text=True).stdout, what="openbox to manage the display")
    yield server
    stop_process(manager)
    server.stop()


def window_state(display, window):
    return subprocess.run(["xprop", "-id", window, "WM_STATE", "_NET_WM_STATE"],
                          env={**os.environ, "DISPLAY": display}, capture_output=True, text=True).stdout


def test_a_second_start_brings_a_minimized_window_back_and_exits_0(
        desktop_with_window_manager, start_agent, tmp_path):
    display = desktop_with_window_manager.display
    env = {"XDG_RUNTIME_DIR": str(tmp_path)}
    first = start_agent(extra_env=env, display=display)
    window = find_window(display)
    xdotool(display, "windowminimize", "--sync", window)
    wait_for(lambda: "Iconic" in window_state(display, window), what="the window to be minimized")
    assert not windows(display)

    second = start_agent(extra_env=env, wait=False, display=display)
    assert second.process.wait(timeout=30) == 0
    assert "its window was brought to the front" in second.stderr_text()
    wait_for(lambda: "Normal" in window_state(display, window), what="the window to be restored")
    wait_for(lambda: xdotool(display, "getactivewindow").strip() == str(int(window)),
             what="the window to have the focus")
    assert first.process.poll() is None
