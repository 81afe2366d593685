"""One agent per user: a second start while one runs says so and leaves, and the first keeps
serving."""
import os

import pytest

from conftest import wait_for, xdotool


def windows(display):
    return xdotool(display, "search", "--onlyvisible", "--name", "^Tovarek$").split()


@pytest.mark.parametrize("lock_in", ["runtime dir", "temporary dir"])
def test_second_agent_exits_0_with_its_message_and_the_first_keeps_serving(
        xvfb, start_agent, phone_factory, tmp_path, lock_in):
    if lock_in == "runtime dir":
        env = {"XDG_RUNTIME_DIR": str(tmp_path)}
        lock = tmp_path / "tovarek.lock"
    else:
        # Without a runtime directory the lock goes to the temporary directory, named for the user.
        env = {"XDG_RUNTIME_DIR": "", "TMPDIR": str(tmp_path)}
        lock = tmp_path / f"tovarek-{os.getuid()}.lock"

    first = start_agent(extra_env=env)
    assert lock.exists()
    wait_for(lambda: windows(xvfb.display), what="the first window")

    second = start_agent(extra_env=env, wait=False)
    assert second.process.wait(timeout=30) == 0
    assert "Tovarek is already running" in second.stderr_text()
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
