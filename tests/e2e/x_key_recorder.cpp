// Test witness for the Linux helpers: an X window that takes the input focus and writes
// every key press it receives as one JSON line to stdout. It reads keys as ordinary
// applications do: an input context with Xutf8LookupString, and a fresh keymap on
// every MappingNotify. "ready" is printed once it holds the focus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

std::string json_string(const char* bytes, int length) {
    std::string out = "\"";
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string keysym_name(KeySym keysym) {
    const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
    return name != nullptr ? json_string(name, static_cast<int>(std::string(name).size())) : "null";
}

void print_press(XIC ic, XKeyEvent& event) {
    char text[64];
    KeySym keysym = NoSymbol;
    Status status = 0;
    int length = 0;
    if (ic != nullptr) {
        length = Xutf8LookupString(ic, &event, text, sizeof text - 1, &keysym, &status);
        if (status != XLookupChars && status != XLookupBoth) length = 0;
        if (status != XLookupKeySym && status != XLookupBoth) keysym = XLookupKeysym(&event, 0);
    } else {
        length = XLookupString(&event, text, sizeof text - 1, &keysym, nullptr);
    }
    // key: what the key types without modifiers; keysym: what it typed with them.
    std::printf("{\"key\":%s,\"keysym\":%s,\"state\":%u,\"text\":%s}\n",
                keysym_name(XLookupKeysym(&event, 0)).c_str(), keysym_name(keysym).c_str(), event.state,
                json_string(text, length).c_str());
    std::fflush(stdout);
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    XSetLocaleModifiers("");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x_key_recorder: no display\n");
        return 1;
    }
    // White, so that a screenshot shows where it is.
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 320, 200, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XMapRaised(display, window);

    XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
    XIC ic = nullptr;
    if (im != nullptr) {
        ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                       XNFocusWindow, window, nullptr);
    }
    if (ic == nullptr) std::fprintf(stderr, "x_key_recorder: no input context, using XLookupString\n");

    bool ready = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (XFilterEvent(&event, None)) continue;
        switch (event.type) {
            case MapNotify:
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                break;
            case FocusIn:
                if (ic != nullptr) XSetICFocus(ic);
                if (!ready) {
                    ready = true;
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
                break;
            case FocusOut:
                // Nothing else in the test session may take the keys away.
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&event.xmapping);
                break;
            case KeyPress:
                print_press(ic, event.xkey);
                break;
            default:
                break;
        }
    }
}
