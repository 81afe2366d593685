#include "platform/wayland/keymap_text.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>

namespace tovarek::platform::wayland {
namespace {

std::string keysym_name(std::uint32_t keysym) {
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) {
        std::snprintf(name, sizeof name, "0x%08x", static_cast<unsigned>(keysym));
    }
    return name;
}

}  // namespace

std::string generated_keymap(const std::vector<std::uint32_t>& keysyms) {
    std::string keycodes =
        "  xkb_keycodes \"tovarek\" {\n"
        "    minimum = 8;\n"
        "    maximum = 255;\n"
        "    <SHFT> = 9;\n"
        "    <CTRL> = 10;\n"
        "    <ALT> = 11;\n";
    std::string symbols =
        "  xkb_symbols \"tovarek\" {\n"
        "    key <SHFT> { [ Shift_L ] };\n"
        "    key <CTRL> { [ Control_L ] };\n"
        "    key <ALT> { [ Alt_L ] };\n"
        "    modifier_map Shift { <SHFT> };\n"
        "    modifier_map Control { <CTRL> };\n"
        "    modifier_map Mod1 { <ALT> };\n";
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        const std::string key = "<K" + std::to_string(generated_first_keycode + i) + ">";
        keycodes += "    " + key + " = " + std::to_string(generated_first_keycode + i) + ";\n";
        const std::string name = keysym_name(keysyms[i]);
        symbols += "    key " + key + " { type = \"TWO_LEVEL\", symbols[Group1] = [ " + name + ", " + name + " ] };\n";
    }
    return "xkb_keymap {\n" + keycodes + "  };\n" +
           "  xkb_types \"tovarek\" { include \"complete\" };\n"
           "  xkb_compatibility \"tovarek\" { include \"complete\" };\n" +
           symbols + "  };\n};\n";
}

std::vector<std::size_t> run_ends(const std::vector<std::uint32_t>& keysyms, std::size_t capacity) {
    std::vector<std::size_t> ends;
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        if (std::find(seen.begin(), seen.end(), keysyms[i]) != seen.end()) continue;
        if (seen.size() == capacity) {
            ends.push_back(i);
            seen.clear();
        }
        seen.push_back(keysyms[i]);
    }
    if (!keysyms.empty()) ends.push_back(keysyms.size());
    return ends;
}

std::vector<std::uint32_t> distinct_keysyms(const std::vector<std::uint32_t>& keysyms, std::size_t begin,
                                            std::size_t end) {
    std::vector<std::uint32_t> distinct;
    for (std::size_t i = begin; i < end; ++i) {
        if (std::find(distinct.begin(), distinct.end(), keysyms[i]) == distinct.end()) distinct.push_back(keysyms[i]);
    }
    return distinct;
}

}  // namespace tovarek::platform::wayland
