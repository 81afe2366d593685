#include "screencapture/root_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <memory>

namespace tovarek::helper {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Scales one colour channel of a pixel, whatever its mask, to 0..255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Xlib's default handler would end the process on a refused GetImage; a null image says enough.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

Result<RgbImage> capture_root() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return Error{"cannot open the X display"};
    }
    XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), root, &attributes)) {
        return Error{"cannot read the root window"};
    }
    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(display.get(), root, 0, 0,
        static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    if (!image) {
        return Error{"the X server refused to hand out the screen"};
    }

    RgbImage rgb{attributes.width, attributes.height, {}};
    rgb.pixels.reserve(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
    for (int y = 0; y < rgb.height; ++y) {
        for (int x = 0; x < rgb.width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            rgb.pixels.push_back(channel(pixel, image->red_mask));
            rgb.pixels.push_back(channel(pixel, image->green_mask));
            rgb.pixels.push_back(channel(pixel, image->blue_mask));
        }
    }
    return rgb;
}

}  // namespace tovarek::helper
