// Linux stand-in for macOS osascript: performs exactly the scripts the agent emits.
#include <string>
#include <string_view>
#include <variant>

#include "core/log.h"
#include "osascript/display.h"
#include "osascript/script.h"
#include "osascript/typing.h"
#include "osascript/volume.h"

namespace {

// Like the real osascript: a line on standard error and exit status 1.
int fail(std::string_view why) {
    tovarek::log_error("osascript: " + std::string(why));
    return 1;
}

int outcome(const tovarek::Result<void>& done) { return done ? 0 : fail(done.error().message); }

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek;
    using namespace tovarek::helper;
    if (argc != 3 || std::string_view(argv[1]) != "-e") return fail("usage: osascript -e SCRIPT");
    const auto parsed = parse_script(argv[2]);
    if (!parsed) return fail(parsed.error().message);

    if (const auto* volume = std::get_if<VolumeScript>(&*parsed)) return outcome(perform_volume(*volume));
    const auto display = open_display_with_xtest();
    if (!display) return fail(display.error().message);
    return outcome(perform_key_action(display->get(), std::get<KeyAction>(*parsed)));
}
