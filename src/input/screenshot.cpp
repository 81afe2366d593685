#include "input/screenshot.h"

#include <array>

// The name is the same everywhere; the file is made each system's way (screenshot_posix.cpp,
// screenshot_windows.cpp).
namespace tovarek {

std::string screenshot_name(const std::tm& local_time, int copy) {
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H-%M-%S", &local_time);
    const std::string suffix = copy > 1 ? " (" + std::to_string(copy) + ")" : std::string();
    return std::string("Screenshot ") + stamp.data() + suffix + ".png";
}

}  // namespace tovarek
