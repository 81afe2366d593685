// Windows: no terminal prompt (see is_terminal); the QR code printed for --pair has no colours.
#include "ui/terminal_input.h"

namespace tovarek {

bool is_terminal(int) { return false; }

void discard_typed(int) {}

std::optional<long> read_within(int, char*, std::size_t, int) { return 0; }

}  // namespace tovarek
