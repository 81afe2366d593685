// Linux stand-in for macOS osascript: performs exactly the scripts the agent emits.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "osascript/display.h"
#include "osascript/script.h"
#include "osascript/typing.h"
#include "osascript/volume.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "osascript: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek;
    using namespace tovarek::helper;
    if (argc != 3 || std::string_view(argv[1]) != "-e") return fail("usage: osascript -e SCRIPT");
    const auto parsed = parse_script(argv[2]);
    if (!parsed) return fail(parsed.error().message);

    std::string error;
    if (const auto* volume = std::get_if<VolumeScript>(&*parsed)) {
        return perform_volume(*volume, error) ? 0 : fail(error);
    }
    const DisplayHandle display = open_display_with_xtest(error);
    if (!display) return fail(error);
    const auto done = perform_key_action(display.get(), std::get<KeyAction>(*parsed));
    return done ? 0 : fail(done.error().message);
}
