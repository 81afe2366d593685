#include "ui/web_address.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/shared_state.h"
#include "ui/qr_code.h"
#include "ui/snapshot.h"
#include "ui/style.h"
#include "ui/texts.h"

namespace tovarek {
namespace {

// Below this many pixels a module is too small for a phone camera at arm's length.
constexpr float smallest_module = 2.0f;
constexpr float largest_side_points = 170.0f;
constexpr Rgb light{255, 255, 255};
constexpr Rgb dark{0, 0, 0};

// Draws code with its quiet zone, top left at origin, module coordinates a side; whole
// coordinates keep the module edges sharp. Dark modules go in runs along each row.
void draw_qr(const QrCode& code, ImVec2 origin, float module) {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const float side = module * static_cast<float>(code.size + 2 * qr_quiet_zone);
    list.AddRectFilled(origin, ImVec2(origin.x + side, origin.y + side), to_imu32(light));
    const float inset = module * qr_quiet_zone;
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size;) {
            if (!code.is_dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code.size && code.is_dark(x, y)) ++x;
            const ImVec2 top_left(origin.x + inset + module * static_cast<float>(start),
                                  origin.y + inset + module * static_cast<float>(y));
            list.AddRectFilled(top_left,
                               ImVec2(origin.x + inset + module * static_cast<float>(x), top_left.y + module),
                               to_imu32(dark));
        }
    }
}

}  // namespace

std::vector<std::string> address_lines(std::string_view address, float width,
                                       const std::function<float(std::string_view)>& width_of) {
    // The pieces between break points: "http:/", "/", "192.168.1.23:38475/", "#s=...".
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const bool after_slash = address[i] == '/';
        const bool before_hash = i + 1 < address.size() && address[i + 1] == '#';
        if (after_slash || before_hash) {
            pieces.push_back(address.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < address.size()) pieces.push_back(address.substr(start));

    std::vector<std::string> lines;
    std::string line;
    for (std::string_view piece : pieces) {
        if (width_of(line + std::string(piece)) <= width) {
            line += piece;
            continue;
        }
        if (!line.empty()) lines.push_back(std::exchange(line, {}));
        // Longer than a line alone: cut where the width ends, at least a character a line.
        while (width_of(piece) > width) {
            std::size_t fits = 1;
            while (fits < piece.size() && width_of(piece.substr(0, fits + 1)) <= width) ++fits;
            lines.emplace_back(piece.substr(0, fits));
            piece.remove_prefix(fits);
        }
        line = piece;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string page_address(std::string_view ip) {
    return "http://" + std::string(ip) + ":" + std::to_string(websocket_port) + "/";
}

void web_address_section(const DrawContext& ui, const std::optional<std::string>& address) {
    std::optional<QrCode> code;
    if (address) {
        // An address always fits; a code that cannot be made is simply left out.
        if (Result<QrCode> encoded = encode_qr(*address)) code = std::move(*encoded);
    }

    const ImVec2 space = ImGui::GetContentRegionAvail();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float gap = ui.pt(16.0f);
    float side = 0.0f;
    float module = 0.0f;
    if (code) {
        const float modules = static_cast<float>(code->size + 2 * qr_quiet_zone);
        const float fits = std::min({space.y, ui.pt(largest_side_points), space.x / 2.0f});
        module = std::floor(fits / modules);
        if (module >= smallest_module) side = module * modules;
    }

    // The text on the left, wrapped short of the code on the right.
    const float text_width = std::max(space.x - (side > 0.0f ? side + gap : 0.0f), ui.pt(120.0f));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
    if (address) {
        text(ui, ui.fonts.body, palette::bright_text, "Scan with the phone's camera", Wrap::inside);
        add_space(ui, 2.0f);
        text(ui, ui.fonts.body, palette::secondary_text, "or open this address in the phone's browser:",
             Wrap::inside);
        // Broken at '/' and '#' only: never in the middle of the IP address.
        const auto width_of = [&](std::string_view s) { return text_size(ui.fonts.body, s).x; };
        for (const std::string& line : address_lines(*address, text_width, width_of)) {
            text(ui, ui.fonts.body, palette::bright_text, line, Wrap::none);
        }
    } else {
        text(ui, ui.fonts.body, no_network_color, "No network connection", Wrap::inside);
        add_space(ui, 2.0f);
        text(ui, ui.fonts.body, palette::secondary_text, panel_texts().no_network, Wrap::inside);
    }
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    if (side > 0.0f) {
        const float text_bottom = ImGui::GetItemRectMax().y;
        draw_qr(*code, ImVec2(std::floor(origin.x + space.x - side), std::floor(origin.y)), module);
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(space.x, std::max(side, text_bottom - origin.y)));
    }
}

}  // namespace tovarek
