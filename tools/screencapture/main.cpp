// Linux stand-in for macOS screencapture: `screencapture -x PATH` writes the screen as PNG.
#include <string>
#include <string_view>

#include "core/log.h"
#include "screencapture/png_file.h"
#include "screencapture/root_image.h"

namespace {

// Like the real screencapture: a line on standard error and exit status 1.
int fail(const std::string& why) {
    tovarek::log_error("screencapture: " + why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek::helper;
    if (argc != 3 || std::string_view(argv[1]) != "-x" || *argv[2] == '\0') {
        return fail("usage: screencapture -x PATH");
    }
    const auto image = capture_root();
    if (!image) return fail(image.error().message);
    if (const auto written = write_png(*image, argv[2]); !written) return fail(written.error().message);
    return 0;
}
