#pragma once

#include <string_view>

namespace tovarek {

// The panel's texts that name the computer: macOS says "this Mac", Linux "this computer".
// Each system's wording is in its own source, picked by CMake.
struct PanelTexts {
    std::string_view instruction;  // the line below the header
    std::string_view guide;        // "How it works": three lines, separated by line feeds
};

const PanelTexts& panel_texts();

}  // namespace tovarek
