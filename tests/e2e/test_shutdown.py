"""Closing the window ends the agent at once, and nothing it started is left running."""
import time

from conftest import close_and_time_exit, process_gone, wait_for


def test_closing_the_window_ends_the_agent_within_a_second_despite_a_phone_and_a_slow_helper(
        xvfb, start_agent, phone_factory):
    agent = start_agent(extra_env={"TOVAREK_FAKE_SLEEP": "30"})
    phone = phone_factory()
    assert phone.hello("Pixel")["type"] == "connected"
    # The worker runs osascript for the mute toggle's query, which now sleeps for 30 seconds; more
    # is queued.
    phone.send({"type": "system_action", "action": "volume_mute"})
    phone.send({"type": "system_action", "action": "volume_mute"})
    pids_file = agent.home / "osascript.pids"
    pids = wait_for(lambda: pids_file.exists() and [int(p) for p in pids_file.read_text().split()],
                    what="the slow osascript to run")
    assert not any(process_gone(pid) for pid in pids)

    status, took = close_and_time_exit(xvfb.display, agent)

    assert status == 0, agent.stderr_text()
    assert took < 1.0, f"the agent took {took:.2f}s to exit"
    # The shell and the sleep it started; the rest of the toggle and the queued second one never ran.
    wait_for(lambda: all(process_gone(pid) for pid in pids), timeout=2, what="the helper and its sleep to end")
    assert [r for r in agent.recorded() if r[0] == "osascript"] == [
        ["osascript", "-e", "output muted of (get volume settings)"]]
