#include "ui/prompt.h"

#include <chrono>
#include <string_view>

#include <imgui_internal.h>  // SetFocusID: the prompt's default button takes the keyboard focus

#include "core/utf8.h"
#include "ui/style.h"

namespace tovarek {
namespace {

constexpr std::size_t shown_name_characters = 64;

// At most shown_name_characters characters of a UTF-8 name, control characters as spaces.
std::string shown_name(std::string_view name) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const bool starts_character = starts_code_point(name[i]);
        if (starts_character && ++characters > shown_name_characters) {
            out += "\xE2\x80\xA6";  // …
            break;
        }
        out += byte < 0x20 || byte == 0x7F ? ' ' : static_cast<char>(byte);
    }
    return out;
}

// The agent listens on IPv4 only; 127.0.0.0/8 is this computer.
bool is_loopback(std::string_view ip) { return ip.starts_with("127."); }

bool enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

}  // namespace

std::string approval_question(const Phone& phone) {
    const std::string where = is_loopback(phone.ip) ? "on this computer" : "at " + phone.ip;
    return "\xE2\x80\x9C" + shown_name(phone.device_name) + "\xE2\x80\x9D " + where +
           " wants to control this computer.";
}

void approval_prompt(const DrawContext& ui, Approvals& approvals, PhoneBook& phones) {
    const auto request = approvals.front();
    if (!request) return;

    text(ui, ui.fonts.body, palette::bright_text, approval_question(request->phone), Wrap::at_panel_edge);
    add_space(ui, 6.0f);
    // Buttons of their own per request, so that the focus left on an earlier prompt's
    // Decline never carries over to the next phone.
    ImGui::PushID(std::to_string(request->id).c_str());
    const bool allow_clicked = push_button(ui, "Allow");
    const ImGuiID allow_id = ImGui::GetItemID();
    const bool allow_focused = ImGui::IsItemFocused();
    ImGui::SameLine();
    const bool decline_clicked = push_button(ui, "Decline");
    const bool decline_focused = ImGui::IsItemFocused();
    ImGui::PopID();
    if (!allow_focused && !decline_focused) {
        ImGui::SetFocusID(allow_id, ImGui::GetCurrentWindow());
        ImGui::GetCurrentContext()->NavDisableHighlight = false;
    }

    // Off again for every new prompt: remembering is the user's choice each time.
    static std::uint64_t remember_for = 0;
    static bool remember = false;
    if (remember_for != request->id) {
        remember_for = request->id;
        remember = false;
    }
    if (request->offer_remember) {
        ImGui::PushFont(ui.fonts.body);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ui.pt(4.0f), ui.pt(4.0f)));
        ImGui::PushID(std::to_string(request->id).c_str());
        ImGui::Checkbox("Remember this phone", &remember);
        ImGui::PopID();
        ImGui::PopStyleVar();
        ImGui::PopFont();
    }

    // Kept across frames; the window draws on one thread only, which the guard checks.
    static PromptGuard guard;
    if (!guard.answer_counts(request->id, std::chrono::steady_clock::now())) {
        add_space(ui, 16.0f);
        return;
    }
    const bool enter = enter_pressed();
    if (allow_clicked || (enter && !decline_focused)) {
        if (request->offer_remember && remember) phones.remember_address(request->phone);
        approvals.decide(request->id, Verdict::allowed);
    } else if (decline_clicked || (enter && decline_focused)) {
        approvals.decide(request->id, Verdict::declined);
    }
    add_space(ui, 16.0f);
}

}  // namespace tovarek
