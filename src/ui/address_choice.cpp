#include "ui/address_choice.h"

#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/config_home.h"
#include "core/private_file.h"
#include "core/utf8.h"
#include "ui/style.h"

namespace tovarek {
namespace {

// An interface name is short UTF-8 without control characters (Windows names its adapters in
// words: "Ethernet 2", "WLAN", in the system's language); anything else in the file is not ours.
std::optional<std::string> read_interface(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string name;
    if (!in || !std::getline(in, name) || name.empty() || name.size() > 64 || !is_valid_utf8(name)) return std::nullopt;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    }
    if (name.front() == ' ' || name.back() == ' ') return std::nullopt;
    return name;
}

void rank(AddressChoice& choice) {
    choice.ranked = rank_addresses(choice.source, interface_addresses(), default_route_ip(), choice.preferred);
}

}  // namespace

AddressChoice load_address_choice() {
    AddressChoice choice;
    if (const auto folder = config_folder()) {
        choice.file = *folder / "address";
        choice.preferred = read_interface(*choice.file);
    }
    return choice;
}

void update_ranking(AddressChoice& choice, const std::vector<std::string>& ips, bool force) {
    if (!force && ips == choice.source) return;
    choice.source = ips;
    rank(choice);
}

std::optional<std::string> shown_ip(const AddressChoice& choice) {
    if (choice.ranked.empty()) return std::nullopt;
    return choice.ranked.front().ip;
}

void address_chooser(const DrawContext& ui, AddressChoice& choice) {
    if (choice.ranked.size() < 2) return;
    text(ui, ui.fonts.body, palette::secondary_text, "Phone on another network? Use the address of:",
         Wrap::at_panel_edge);
    const float right_edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    std::optional<ShownAddress> clicked;
    for (std::size_t i = 0; i < choice.ranked.size(); ++i) {
        const ShownAddress& address = choice.ranked[i];
        const std::string label = address.interface.empty() ? address.ip : address.interface + "  " + address.ip;
        if (i > 0) {
            // Beside the previous button while it fits, else on the next line.
            const float width = text_size(ui.fonts.button, label).x + 2 * ImGui::GetStyle().FramePadding.x;
            ImGui::SameLine();
            if (ImGui::GetCursorPosX() + width > right_edge) ImGui::NewLine();
        }
        ImGui::PushID(static_cast<int>(i));
        if (choice_button(ui, label.c_str(), i == 0)) clicked = address;
        ImGui::PopID();
    }
    if (!clicked || clicked->interface.empty()) return;
    choice.preferred = clicked->interface;
    rank(choice);
    if (!choice.file) return;
    if (const Result<void> written = write_private_file(*choice.file, clicked->interface + "\n"); !written) {
        log_error("Could not remember the chosen address: " + written.error().message);
    }
}

}  // namespace tovarek
