#include "ui/web_address.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/shared_state.h"
#include "ui/qr_code.h"
#include "ui/style.h"

namespace tovarek {
namespace {

// Modules of light margin on each side, as the QR standard asks, so that cameras find the code.
constexpr int quiet_zone = 4;
// Below this many pixels a module is too small for a phone camera at arm's length.
constexpr float smallest_module = 2.0f;
constexpr float largest_side_points = 170.0f;
constexpr Rgb light{255, 255, 255};
constexpr Rgb dark{0, 0, 0};

// Draws code with its quiet zone, top left at origin, module coordinates a side; whole
// coordinates keep the module edges sharp. Dark modules go in runs along each row.
void draw_qr(const QrCode& code, ImVec2 origin, float module) {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const float side = module * static_cast<float>(code.size + 2 * quiet_zone);
    list.AddRectFilled(origin, ImVec2(origin.x + side, origin.y + side), to_imu32(light));
    const float inset = module * quiet_zone;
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

std::string page_address(std::string_view ip) {
    return "http://" + std::string(ip) + ":" + std::to_string(websocket_port) + "/";
}

void web_address_section(const DrawContext& ui, const std::optional<std::string>& shown) {
    const std::string address = shown ? *shown : std::string("Unavailable");
    std::optional<QrCode> code;
    if (shown) {
        // An address always fits; a code that cannot be made is simply left out.
        if (Result<QrCode> encoded = encode_qr(address)) code = std::move(*encoded);
    }

    const ImVec2 space = ImGui::GetContentRegionAvail();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float gap = ui.pt(16.0f);
    float side = 0.0f;
    float module = 0.0f;
    if (code) {
        const float modules = static_cast<float>(code->size + 2 * quiet_zone);
        const float fits = std::min({space.y, ui.pt(largest_side_points), space.x / 2.0f});
        module = std::floor(fits / modules);
        if (module >= smallest_module) side = module * modules;
    }

    // The text on the left, wrapped short of the code on the right.
    const float text_width = std::max(space.x - (side > 0.0f ? side + gap : 0.0f), ui.pt(120.0f));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
    ImGui::PushFont(ui.fonts.body);
    ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(palette::secondary_text));
    ImGui::TextUnformatted("Or open this address in the phone's browser:");
    ImGui::PopStyleColor();
    ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(palette::bright_text));
    ImGui::TextUnformatted(address.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    if (side > 0.0f) {
        draw_qr(*code, ImVec2(std::floor(origin.x + space.x - side), std::floor(origin.y)), module);
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(space.x, side));
    }
}

}  // namespace tovarek
