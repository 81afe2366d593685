"""The real agent with its own Linux helpers: a phone's keys reach an X client, and a
screenshot lands on the Desktop."""
from conftest import wait_for
from xkeys import CONTROL_MASK, MOD1_MASK, SHIFT_MASK, Recorder, png_info, root_size, settle


def connected_phone(phone_factory):
    phone = phone_factory()
    assert phone.hello()["type"] == "connected"
    return phone


def test_phone_text_keys_and_shortcut_arrive_in_order(xvfb, start_agent, phone_factory):
    start_agent(fakes=False)
    # Started after the agent so that the agent's window cannot take the focus from it.
    recorder = Recorder(xvfb.display)
    try:
        phone = connected_phone(phone_factory)
        phone.send({"type": "text_input", "text": "Hello, wörld"})
        phone.send({"type": "key_tap", "key": "enter"})
        phone.send({"type": "shortcut", "keys": ["cmd", "a"]})
        settle(lambda: any(p["key"] == "a" for p in recorder.keys()))
        keys = recorder.keys()
        assert "".join(p["text"] for p in keys[:-2]) == "Hello, wörld"
        assert keys[-2]["key"] == "Return"
        assert keys[-1]["key"] == "a"
        assert keys[-1]["state"] & (CONTROL_MASK | SHIFT_MASK | MOD1_MASK) == CONTROL_MASK
    finally:
        recorder.stop()


def test_screenshot_action_leaves_a_png_on_the_desktop(xvfb, start_agent, phone_factory):
    agent = start_agent(fakes=False)
    desktop = agent.home / "Desktop"
    desktop.mkdir()
    phone = connected_phone(phone_factory)
    phone.send({"type": "system_action", "action": "screenshot"})

    def decoded():
        shots = list(desktop.glob("brisolde-*.png"))
        return len(shots) == 1 and png_info(shots[0])

    # The file exists a moment before the helper has finished writing it.
    assert wait_for(decoded, 15, what="a decodable screenshot") == ["PNG", *root_size(xvfb.display)]
