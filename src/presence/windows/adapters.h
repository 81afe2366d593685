#pragma once

// The machine's adapters as GetAdaptersAddresses lists them, for the address choice.

#include <vector>

#include "presence/windows/address_choice.h"

namespace tovarek::windows {

// Each adapter with its state and unicast IPv4 addresses; empty when Windows gives none.
std::vector<AdapterRecord> system_adapters();

}  // namespace tovarek::windows
