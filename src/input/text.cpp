#include "input/text.h"

#include <algorithm>
#include <string>

#include "core/utf8.h"
#include "input/actions.h"
#include "input/applescript.h"

namespace tovarek {

std::vector<std::string_view> keystroke_pieces(std::string_view text, std::size_t max_script_bytes) {
    const std::size_t overhead = script_text(KeyAction{std::string(), {}}).size();
    const std::size_t budget = max_script_bytes > overhead ? max_script_bytes - overhead : 0;
    std::vector<std::string_view> pieces;
    std::size_t start = 0, end = 0, escaped = 0;
    while (end < text.size()) {
        const std::size_t length = decode_next(text.substr(end)).length;
        std::size_t size = length;
        if (text[end] == script_words::quote || text[end] == script_words::escape) ++size;
        if (escaped + size > budget && end > start) {
            pieces.push_back(text.substr(start, end - start));
            start = end;
            escaped = 0;
        }
        escaped += size;
        end += length;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The text as received, no change of case, in as many keystrokes as its length needs,
// in order; a failing piece drops the rest of the message.
void perform(InputWorker&, const ClientMessage::TextInput& message) {
    for (const std::string_view piece : keystroke_pieces(message.text)) {
        if (!perform_key_action(KeyAction{std::string(piece), {}})) return;
    }
}

Result<void> tap_backspace(std::uint64_t count, std::uint64_t max_taps) {
    const KeyAction backspace{MacKeyCode::backspace, {}};
    const std::uint64_t taps = std::min(count, max_taps);
    for (std::uint64_t i = 0; i < taps; ++i) {
        if (auto tapped = perform_key_action(backspace); !tapped) return tapped;
    }
    return {};
}

// A failing tap drops the rest of the message.
void perform(InputWorker&, const ClientMessage::DeleteBackward& message) { (void)tap_backspace(message.count); }

}  // namespace tovarek
