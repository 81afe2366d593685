#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "presence/address_rank.h"
#include "ui/widgets.h"

namespace tovarek {

// Which of the machine's addresses the window shows (and puts in the QR code): the best ranked,
// or the one on the interface the user chose. The shared list keeps its own order.
struct AddressChoice {
    std::vector<std::string> source;       // the shared list the ranking was made from
    std::vector<ShownAddress> ranked;      // best first
    std::optional<std::string> preferred;  // the interface the user chose, as remembered
    std::optional<std::filesystem::path> file;  // where the choice is remembered
};

// The remembered choice, read from the user's configuration folder (nothing when there is none).
AddressChoice load_address_choice();

// Ranks ips again when they differ from the list last ranked, or always when forced (Refresh IP:
// a carrier or the default route may have changed while the addresses did not).
void update_ranking(AddressChoice& choice, const std::vector<std::string>& ips, bool force);

// The address shown now, or nothing without one.
std::optional<std::string> shown_ip(const AddressChoice& choice);

// One button per address, the shown one marked, when there is more than one; a click shows that
// address and remembers its interface for the next start.
void address_chooser(const DrawContext& ui, AddressChoice& choice);

}  // namespace tovarek
