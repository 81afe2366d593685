"""The touchpad page keeps its link by itself: after the agent goes away it says so, tries again
with a short back-off and asks anew; once declined it says for how long, and then waits for the
user."""
import re
import time

import pytest

from conftest import (WEBSOCKET_PORT, Agent, approve_in_window, decline_in_window, find_window, port_accepts,
                      prompt_buttons, wait_for)

page_browser = pytest.importorskip("test_page_browser")
Browser, PAGE = page_browser.Browser, page_browser.PAGE


def detail(browser):
    return browser.js("return document.getElementById('detail').textContent")


def test_the_page_reconnects_after_a_drop_and_says_when_it_is_declined(xvfb):
    agents = [Agent(xvfb.display).wait_ready()]
    browser = Browser()
    try:
        browser.driver.get(PAGE)
        window = find_window(xvfb.display)
        wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt for the page")
        approve_in_window(xvfb.display)
        wait_for(lambda: browser.status().startswith("Connected to "), what="the page to be connected")

        # The agent goes away and comes back: the page says so, counts down to its next try and
        # finds the agent again by itself, no reload needed.
        agents[0].stop()
        wait_for(lambda: browser.status() == "The computer is not answering", what="the page to notice the drop")
        wait_for(lambda: "no need to reload" in detail(browser), what="the countdown to the next try")
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")
        time.sleep(3)  # a few failed tries while the agent is away
        hellos = len(browser.sent_of("hello"))
        agents.append(Agent(xvfb.display).wait_ready())
        wait_for(lambda: len(browser.sent_of("hello")) > hellos, 20, what="the page's new hello")
        wait_for(lambda: browser.status() == "Waiting for approval on the computer", what="the waiting state")
        assert detail(browser) == ("On the computer, click Allow in the Tovarek window (or answer y where Tovarek "
                                   "runs in a terminal), or scan the QR code it shows.")
        approve_in_window(xvfb.display)
        wait_for(lambda: browser.status().startswith("Connected to "), what="the page connected again")

        # Declined: it says for how long the computer turns it away, and only then offers to ask again.
        hellos = len(browser.sent_of("hello"))
        # Another phone: a new name, and no device key from the first one's approval.
        browser.js("localStorage.setItem('tovarek.deviceName', 'Second phone'); "
                   "localStorage.removeItem('tovarek.deviceKey'); location.reload();")
        wait_for(lambda: browser.sent_of("hello") and browser.sent_of("hello")[-1]["device_name"] == "Second phone",
                 20, what="the hello under the new name")
        decline_in_window(xvfb.display)
        wait_for(lambda: browser.status() == "Connection declined", what="the page to say it was declined")
        assert re.fullmatch(r"The computer said no\. It turns this phone away for \d+ s more, then you can ask again\.",
                            detail(browser)), detail(browser)
        assert browser.js("return document.getElementById('retry').disabled") is True
        assert browser.js("return document.getElementById('retry').hidden") is False
        # Declined, it does not ask again by itself.
        hellos = len(browser.sent_of("hello"))
        wait_for(lambda: browser.js("return document.getElementById('retry').disabled") is False, 15,
                 what="Ask again to be offered once the wait is over")
        assert detail(browser) == "Tap Ask again, then allow this phone on the computer."
        assert len(browser.sent_of("hello")) == hellos
    finally:
        browser.quit()
        for agent in agents:
            agent.stop()
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")
