#pragma once

#include <optional>
#include <string>
#include <functional>
#include <string_view>
#include <vector>

#include "ui/widgets.h"

namespace tovarek {

// The touchpad page's address on this computer: "http://{ip}:38475/".
std::string page_address(std::string_view ip);

// address in lines no wider than width (by width_of), broken only after a '/' or before a '#';
// a piece that fits no line alone (a long secret) is broken where the width ends.
std::vector<std::string> address_lines(std::string_view address, float width,
                                       const std::function<float(std::string_view)>& width_of);

// The way in that needs no app, first in the panel: "Scan with the phone's camera", the page's
// address (with its one-time secret) and its QR code on the right (dark modules on a light quiet
// zone), at most 170 points and half the panel wide. Without an address: "No network
// connection", what to do about it, and no code.
void web_address_section(const DrawContext& ui, const std::optional<std::string>& address);

}  // namespace tovarek
