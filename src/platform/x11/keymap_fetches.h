#pragma once

// Evidence that an application has read the keys sent to it. X has no acknowledgement from a
// client, but every client does one observable thing after it has seen the keymap change: it
// fetches the keymap again (Xlib when it next translates a key, xkbcommon when it handles the
// change), in order with the events before it. Through the RECORD extension, on connections of
// its own, this watches the keymap changes and fetches that every client sends to the server.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovarek::platform::x11 {

class KeymapFetches {
public:
    // Null when the display has no RECORD extension (or refuses it): the caller then goes by time.
    // ours: the typing connection, whose keymap changes are watched.
    static std::unique_ptr<KeymapFetches> open(const std::string& display_name, xcb_connection_t* ours);
    ~KeymapFetches();
    KeymapFetches(const KeymapFetches&) = delete;
    KeymapFetches& operator=(const KeymapFetches&) = delete;

    // Counts a keymap change sent on the typing connection (one request).
    void change_sent() { ++changes_sent_; }

    // Waits until the client owning window has fetched the keymap after the last change counted,
    // or until deadline. True when it has. A client that let the deadline pass is remembered as
    // one that does not fetch.
    bool wait_for_fetch(xcb_window_t window, std::chrono::steady_clock::time_point deadline);
    // False for the client owning window once it let a wait run out.
    bool worth_waiting_for(xcb_window_t window) const;

private:
    KeymapFetches(xcb_connection_t* control, xcb_connection_t* data, std::uint32_t context, std::uint32_t our_base,
                  std::uint32_t mask, std::uint8_t xkb_major);
    // Takes whatever records have come; false when the data connection is broken.
    bool take_records();
    void note_request(std::uint32_t client_base, const std::uint8_t* request);

    xcb_connection_t* control_;
    xcb_connection_t* data_;
    std::uint32_t context_;
    unsigned int sequence_ = 0;  // of the enabling request, whose replies are the records
    std::uint32_t our_base_;
    std::uint32_t mask_;
    std::uint8_t xkb_major_;
    std::uint64_t changes_sent_ = 0;
    std::uint64_t changes_seen_ = 0;
    // The clients seen fetching since our last change seen: the core keymap (what Xt does when it
    // takes the change from its queue, in order with the keys before it), and XKB's (what Xlib
    // does lazily, at the first key it translates after it read the change, which may be early).
    std::vector<std::uint32_t> fetched_core_;
    std::vector<std::uint32_t> fetched_xkb_;
    // Clients seen fetching the core keymap: for them only that fetch counts.
    std::vector<std::uint32_t> core_fetchers_;
    std::vector<std::uint32_t> silent_;   // clients that let a wait run out, the latest few
};

}  // namespace tovarek::platform::x11
