#include "input/text.h"

#include <algorithm>
#include <string>

#include "core/utf8.h"
#include "input/actions.h"
#include "input/keys.h"
#include "platform/input_device.h"

namespace tovarek {

std::vector<std::string_view> text_pieces(std::string_view text, std::size_t max_bytes) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0, end = 0;
    while (end < text.size()) {
        const std::size_t length = decode_next(text.substr(end)).length;
        if (end + length - start > max_bytes && end > start) {
            pieces.push_back(text.substr(start, end - start));
            start = end;
        }
        end += length;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The text as received, no change of case, piece by piece in order; a failing piece drops the
// rest of the message, and so does a shutdown.
void perform(InputWorker& worker, const ClientMessage::TextInput& message) {
    for (const std::string_view piece : text_pieces(message.text)) {
        if (worker.stopping()) return;
        if (!perform_key_action(worker, KeyAction{std::string(piece), {}})) return;
    }
}

// The system taps backspace and stops at the first tap that fails, dropping the rest.
void perform(InputWorker& worker, const ClientMessage::DeleteBackward& message) {
    if (!worker.device || message.count == 0) return;
    (void)worker.device->delete_backward(std::min(message.count, max_delete_taps));
}

}  // namespace tovarek
