#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/approvals.h"

namespace tovarek {

// The phones let in and connected now, for the window's list. Thread-safe.
class ConnectedPhones {
public:
    struct Entry {
        std::uint64_t id = 0;
        Phone phone;
    };

    // Called once, on the window's thread, when the user disconnects the phone. It must only
    // hand the news over to the connection (post to its executor), never block.
    using Disconnect = std::function<void()>;

    // A phone was let in; the id to remove it with.
    std::uint64_t add(Phone phone, Disconnect disconnect);
    void remove(std::uint64_t id);

    // Asks the connection to end; false when it had ended already.
    bool disconnect(std::uint64_t id);

    std::vector<Entry> list() const;
    std::uint64_t version() const;

    // Called, outside the lock, after each change. Empty to stop.
    void set_on_change(std::function<void()> notify);

private:
    struct Held {
        Entry entry;
        Disconnect disconnect;
    };
    void changed(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::vector<Held> phones_;
    std::uint64_t next_id_ = 1;
    std::uint64_t version_ = 0;
    std::function<void()> on_change_;
};

}  // namespace tovarek
