#pragma once

#include <string_view>

namespace tovarek {

// The panel's texts that name the computer: macOS says "this Mac", Linux "this computer".
// Each system's wording is in its own source, picked by CMake.
struct PanelTexts {
    std::string_view app_route;     // the phone app's way in, below the QR code
    std::string_view no_network;    // what to do when the computer has no network address
    std::string_view guide;         // "How it works": three lines, separated by line feeds
};

const PanelTexts& panel_texts();

}  // namespace tovarek
