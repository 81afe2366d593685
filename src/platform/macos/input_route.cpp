// macOS: one way only, CoreGraphics events, which every application receives once the agent is
// allowed under Accessibility.
#include "platform/input_route.h"
#include "platform/macos/input.h"

namespace tovarek::platform {
namespace {

class MacInputRoute final : public InputRoute {
public:
    InputDevicePtr open_device() override { return macos::open_event_device(); }
    bool input_allowed() override { return macos::input_allowed(); }
    bool reaches_only_x11_applications() override { return false; }
    // Nothing to add to the Accessibility notice.
    std::vector<std::string> status_lines() override { return {}; }
    // Nothing is ever waited for.
    void stop() override {}
};

}  // namespace

std::shared_ptr<InputRoute> open_input_route() { return std::make_shared<MacInputRoute>(); }

}  // namespace tovarek::platform
