"""A child process of the agent inherits standard input, output and error, and nothing else."""
import re

from conftest import wait_for

LISTING_LINE = re.compile(r"^\S+\s+\d+\s+\S+\s+\S+\s+\d+\s+.*?\s(\d+) -> (.*)$")


def inherited(listing):
    """The descriptors in an `ls -l /proc/self/fd/` listing, as {number: target}, without the
    one ls opened to read the listing."""
    out = {}
    for line in listing.splitlines():
        match = LISTING_LINE.match(line)
        if match and not re.fullmatch(r"/proc/\d+/fd", match[2]):
            out[int(match[1])] = match[2]
    return out


def test_children_of_two_workers_inherit_only_the_three_standard_streams(xvfb, start_agent, phone_factory, tmp_path):
    listings = tmp_path / "fds"
    listings.mkdir()
    # Each osascript lists its descriptors, then sleeps, so that both children run at once
    # while the listener, the discovery socket and both phone connections are open.
    start_agent(extra_env={"TOVAREK_FAKE_FDS": str(listings), "TOVAREK_FAKE_SLEEP": "3"})
    first = phone_factory()
    second = phone_factory()
    assert first.hello("Pixel")["type"] == "connected"
    assert second.hello("Galaxy")["type"] == "connected"
    # The mute toggle is what still runs osascript.
    first.send({"type": "system_action", "action": "volume_mute"})
    second.send({"type": "system_action", "action": "volume_mute"})

    files = wait_for(lambda: len(list(listings.iterdir())) >= 2 and sorted(listings.iterdir()),
                     what="both children's listings")
    for path in files:
        wait_for(lambda: "->" in path.read_text(), what=f"{path.name} written")
        fds = inherited(path.read_text())
        assert sorted(fds) == [0, 1, 2], f"{path.name}: {fds}"
