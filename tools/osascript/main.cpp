// Linux stand-in for macOS osascript: performs the volume scripts of the agent's mute toggle and
// refuses everything else. Keys never come here: the agent posts them itself.
#include <string>
#include <string_view>

#include "core/log.h"
#include "osascript/volume.h"
#include "protocol/script_parser.h"

namespace {

// Like the real osascript: a line on standard error and exit status 1.
int fail(std::string_view why) {
    tovarek::log_error("osascript: " + std::string(why));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek;
    if (argc != 3 || std::string_view(argv[1]) != "-e") return fail("usage: osascript -e SCRIPT");
    const auto parsed = parse_script(argv[2]);
    if (!parsed) return fail(parsed.error().message);
    const auto done = helper::perform_volume(*parsed);
    return done ? 0 : fail(done.error().message);
}
