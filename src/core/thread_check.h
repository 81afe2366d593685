#pragma once

#include <cstdlib>
#include <string>
#include <thread>

#include "core/log.h"

namespace tovarek {

// The one thread allowed to use some state: the thread that created it. check() stops the
// process when another thread reaches the state, which would otherwise be a silent race.
class ThreadAffinity {
public:
    ThreadAffinity() = default;

    void check(const char* what) const {
        if (std::this_thread::get_id() == owner_) return;
        log_error(std::string(what) + " used off its thread");
        std::abort();
    }

private:
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace tovarek
