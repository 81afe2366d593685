#pragma once

// Which keysyms the desktop's active keyboard layout can type. The remote-desktop keyboard takes
// keysyms and the desktop finds their keys in its own layout (adding Shift or AltGr itself); a
// keysym it lacks is dropped. Knowing the layout lets the agent name what it cannot type
// instead of losing it without a word. Neither route lets a client change the layout.

#include <cstdint>
#include <memory>
#include <string>

namespace tovarek::platform::remote_desktop {

class Layout {
public:
    // From keymap text (the one the compositor hands its Wayland clients); empty text or text
    // that does not compile gives the default layout (XKB_DEFAULT_LAYOUT, else "us").
    static std::unique_ptr<Layout> from_text(const std::string& keymap_text);
    ~Layout();
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // Whether some key of the first layout group types keysym at a level the desktop reaches by
    // itself (the first four: plain, Shift, AltGr, AltGr with Shift).
    bool types(std::uint32_t keysym) const;

    struct Keymap;

private:
    explicit Layout(std::unique_ptr<Keymap> keymap);
    std::unique_ptr<Keymap> keymap_;
};

// The keymap text the compositor of WAYLAND_DISPLAY sends its clients.
struct CompositorKeymap {
    bool reached = false;     // a compositor answered
    bool has_keyboard = false;  // its seat has a keyboard
    std::string text;         // empty when none could be read
};
CompositorKeymap read_compositor_keymap();

}  // namespace tovarek::platform::remote_desktop
