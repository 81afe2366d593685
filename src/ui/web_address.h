#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/widgets.h"

namespace tovarek {

// The touchpad page's address on this computer: "http://{ip}:38475/".
std::string page_address(std::string_view ip);

// Below the guide, for phones without the app: "Or open this address in the phone's
// browser:", the page's address (with its one-time secret) and its QR code (dark modules on a
// light quiet zone), fitted into the space the panel leaves below. Without an address the
// address reads "Unavailable" and no code is drawn.
void web_address_section(const DrawContext& ui, const std::optional<std::string>& address);

}  // namespace tovarek
