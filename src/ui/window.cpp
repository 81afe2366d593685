#include "ui/window.h"

#include <chrono>
#include <thread>

namespace tovarek {

std::optional<std::string> run_window(SharedState) {
    // Until the window exists the main thread just keeps the process alive.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace tovarek
