#pragma once

#include <string>
#include <string_view>

#include "ui/qr_code.h"

namespace tovarek {

// code drawn for a terminal with UTF-8 half blocks, two module rows to a line, with a quiet zone
// of four modules. Light modules are the blocks (the terminal's foreground), dark ones the
// background; with colours, the two are set to exact white on exact black so that the code reads
// whatever the terminal's theme.
std::string terminal_qr(const QrCode& code, bool colours);

// For a machine nobody sees the window of: writes address (which carries the one-time secret)
// and its QR code to standard output, the one place where a secret is ever printed.
void print_pairing_address(std::string_view address);

}  // namespace tovarek
