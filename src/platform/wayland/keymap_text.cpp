/*
 * Builds, as plain text, an XKB keymap that gives each requested keysym a key of its own, for the
 * compositor to compile. The keycodes and symbols sections grow side by side in one loop, so key i
 * is named and numbered in the first and bound to keysyms[i] in the second. keysym_name turns each
 * keysym into the text the symbols lines need. The fixed Shift, Control and Alt keys sit below the
 * generated ones at 9 to 11.
 */
#include "platform/wayland/keymap_text.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

namespace tovarek::platform::wayland {
namespace {

std::string keysym_name(std::uint32_t keysym) {
    char name[64];
    // xkb_keysym_get_name returns the name's length, or -1 for a keysym it cannot name; then the
    // keysym is written as a hexadecimal number so its symbols line still has a value.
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
    // With two keysyms, this writes <K12> = 12 and <K13> = 13, each bound to its keysym on both
    // levels.
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        const std::string key = "<K" + std::to_string(generated_first_keycode + i) + ">";
        keycodes += "    " + key + " = " + std::to_string(generated_first_keycode + i) + ";\n";
        const std::string name = keysym_name(keysyms[i]);
        symbols += "    key " + key + " { type = \"TWO_LEVEL\", symbols[Group1] = [ " + name + ", " + name + " ] };\n";
    }
    // The sections go out as keycodes, types, compatibility, then symbols; each of the two built
    // strings is closed here.
    return "xkb_keymap {\n" + keycodes + "  };\n" +
           "  xkb_types \"tovarek\" { include \"complete\" };\n"
           "  xkb_compatibility \"tovarek\" { include \"complete\" };\n" +
           symbols + "  };\n};\n";
}

}  // namespace tovarek::platform::wayland
