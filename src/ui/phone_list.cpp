#include "ui/phone_list.h"

#include <ctime>
#include <string>

#include "ui/prompt.h"
#include "ui/style.h"

namespace tovarek {
namespace {

// "“name” at address" or "“name” on this computer", cut like the prompt's.
std::string phone_label(const Phone& phone) {
    std::string question = approval_question(phone);
    const std::string tail = " wants to control this computer.";
    if (question.ends_with(tail)) question.resize(question.size() - tail.size());
    return question;
}

std::string last_seen_text(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return {};
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local) == 0) return {};
    return std::string("last seen ") + buffer;
}

// The phone and its note beside what is already on the line; the note goes below the phone
// when both do not fit, and a long name wraps, so that nothing is cut.
void phone_text(const DrawContext& ui, const std::string& label, const std::string& note) {
    ImGui::SameLine();
    ImGui::BeginGroup();
    const float room = ImGui::GetContentRegionAvail().x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float both = text_size(ui.fonts.body, label).x + spacing + text_size(ui.fonts.body, note).x;
    text(ui, ui.fonts.body, palette::bright_text, label, Wrap::at_panel_edge);
    if (!note.empty()) {
        if (both <= room) ImGui::SameLine();
        text(ui, ui.fonts.body, palette::card_label, note, Wrap::at_panel_edge);
    }
    ImGui::EndGroup();
}

// A button, then the phone and a note; true when the button was clicked.
bool row(const DrawContext& ui, const std::string& label, const std::string& note, const char* button) {
    const bool clicked = push_button(ui, button);
    phone_text(ui, label, note);
    return clicked;
}

// A phone let go for good leaves the connection it has now too.
void disconnect_phone(SharedState& shared, const Phone& phone) {
    for (const auto& entry : shared.connected->list()) {
        if (entry.phone == phone) shared.connected->disconnect(entry.id);
    }
}

}  // namespace

bool phone_list(const DrawContext& ui, SharedState& shared, std::optional<Phone>& confirming_forget) {
    const auto problem = shared.phones->problem();
    const auto connected = shared.connected->list();
    const auto remembered = shared.phones->list();
    if (!problem && connected.empty() && remembered.empty()) return false;

    add_space(ui, 14.0f);
    if (problem) text(ui, ui.fonts.body, palette::notice_text, *problem, Wrap::at_panel_edge);
    if (!connected.empty()) {
        text(ui, ui.fonts.body, palette::card_label, "Connected phones", Wrap::none);
        for (const auto& entry : connected) {
            ImGui::PushID(("connected" + std::to_string(entry.id)).c_str());
            // An Allow admits one connection: asking again means being asked again.
            if (row(ui, phone_label(entry.phone), {}, "Disconnect")) shared.connected->disconnect(entry.id);
            ImGui::PopID();
        }
    }
    if (!remembered.empty()) {
        text(ui, ui.fonts.body, palette::card_label, "Remembered phones", Wrap::none);
        int index = 0;
        for (const auto& entry : remembered) {
            ImGui::PushID(("remembered" + std::to_string(index++)).c_str());
            const bool by_address = entry.by == RememberedPhone::By::address;
            const std::string note = by_address ? "remembered by address" : last_seen_text(entry.last_seen);
            if (confirming_forget == entry.phone) {
                // Forgetting cannot be undone from here: a second, deliberate click.
                const bool forget = push_button(ui, "Forget it");
                ImGui::SameLine();
                const bool keep = push_button(ui, "Keep");
                phone_text(ui, phone_label(entry.phone), "will have to ask again");
                if (forget) {
                    shared.phones->forget(entry);
                    disconnect_phone(shared, entry.phone);
                }
                if (forget || keep) confirming_forget.reset();
            } else if (row(ui, phone_label(entry.phone), note, "Forget")) {
                confirming_forget = entry.phone;
            }
            ImGui::PopID();
        }
    }
    return true;
}

}  // namespace tovarek
