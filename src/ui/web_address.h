#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/widgets.h"

namespace tovarek {

// The touchpad page's address on this computer: "http://{ip}:38475/".
std::string page_address(std::string_view ip);

// The way in that needs no app, first in the panel: "Scan with the phone's camera", the page's
// address (with its one-time secret) and its QR code on the right (dark modules on a light quiet
// zone), at most 170 points and half the panel wide. Without an address: "No network
// connection", what to do about it, and no code.
void web_address_section(const DrawContext& ui, const std::optional<std::string>& address);

}  // namespace tovarek
