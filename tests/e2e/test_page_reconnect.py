"""The touchpad page keeps its link by itself: after the agent goes away it tries again with a
short back-off and asks anew, and once declined it says so and waits for the user."""
import time

import pytest

from conftest import (WEBSOCKET_PORT, Agent, approve_in_window, decline_in_window, find_window, port_accepts,
                      prompt_buttons, wait_for)

page_browser = pytest.importorskip("test_page_browser")
Browser, PAGE = page_browser.Browser, page_browser.PAGE


def test_the_page_reconnects_after_a_drop_and_says_when_it_is_declined(xvfb):
    agents = [Agent(xvfb.display).wait_ready()]
    browser = Browser()
    try:
        browser.driver.get(PAGE)
        window = find_window(xvfb.display)
        wait_for(lambda: prompt_buttons(xvfb.display, window), what="the prompt for the page")
        approve_in_window(xvfb.display)
        wait_for(lambda: browser.status().startswith("Connected to "), what="the page to be connected")

        # The agent goes away and comes back: the page finds it again by itself and asks anew.
        agents[0].stop()
        wait_for(lambda: browser.js("return document.getElementById('detail').textContent")
                 == "Connection lost, trying again…", what="the page to notice the drop")
        assert browser.status() == "Waiting for approval on the computer"
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")
        hellos = len(browser.sent_of("hello"))
        agents.append(Agent(xvfb.display).wait_ready())
        wait_for(lambda: len(browser.sent_of("hello")) > hellos, 20, what="the page's new hello")

        decline_in_window(xvfb.display)
        wait_for(lambda: browser.status() == "Connection declined", what="the page to say it was declined")
        # Declined, it does not ask again by itself.
        hellos = len(browser.sent_of("hello"))
        time.sleep(2)
        assert len(browser.sent_of("hello")) == hellos
        assert browser.js("return document.getElementById('retry').hidden") is False
    finally:
        browser.quit()
        for agent in agents:
            agent.stop()
        wait_for(lambda: not port_accepts(WEBSOCKET_PORT), 10, what="port 38475 to be released")
