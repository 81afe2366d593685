// Linux stand-in for macOS screencapture: `screencapture -x PATH` writes the screen as PNG.
#include <cstdio>
#include <string>
#include <string_view>

#include "screencapture/png_file.h"
#include "screencapture/root_image.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "screencapture: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek::helper;
    if (argc != 3 || std::string_view(argv[1]) != "-x" || *argv[2] == '\0') {
        return fail("usage: screencapture -x PATH");
    }
    std::string error;
    const auto image = capture_root(error);
    if (!image) return fail(error);
    if (!write_png(*image, argv[2], error)) return fail(error);
    return 0;
}
