#include "ui/terminal_pairing.h"

#include <cstdio>

#include "ui/terminal_input.h"

namespace tovarek {

std::string terminal_qr(const QrCode& code, bool colours) {
    const int side = code.size + 2 * qr_quiet_zone;
    const auto dark = [&](int x, int y) {
        x -= qr_quiet_zone;
        y -= qr_quiet_zone;
        return x >= 0 && y >= 0 && x < code.size && y < code.size && code.is_dark(x, y);
    };
    std::string out;
    for (int y = 0; y < side; y += 2) {
        // From the 256-colour cube, which themes leave alone, unlike the 16 basic colours.
        if (colours) out += "\x1b[38;5;231;48;5;16m";
        for (int x = 0; x < side; ++x) {
            const bool top_light = !dark(x, y);
            // Past the last row: light, as the quiet zone is.
            const bool bottom_light = y + 1 < side ? !dark(x, y + 1) : true;
            if (top_light && bottom_light) {
                out += "\xE2\x96\x88";  // █
            } else if (top_light) {
                out += "\xE2\x96\x80";  // ▀
            } else if (bottom_light) {
                out += "\xE2\x96\x84";  // ▄
            } else {
                out += ' ';
            }
        }
        if (colours) out += "\x1b[0m";
        out += '\n';
    }
    return out;
}

void print_pairing_address(std::string_view address) {
    std::string text = "\nTo use a phone's browser as touchpad, open this address on the phone (it is used once):\n";
    text += address;
    text += "\n\n";
    if (Result<QrCode> code = encode_qr(address)) text += terminal_qr(*code, is_terminal(standard_output));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace tovarek
