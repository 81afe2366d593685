// macOS: the current keyboard layout as a table of what each key types (UCKeyTranslate).
#include "platform/macos/keyboard_layout.h"

#include <Carbon/Carbon.h>

#include <mutex>
#include <utility>

namespace tovarek::platform::macos {
namespace {

std::mutex layout_mutex;
std::shared_ptr<const std::vector<LayoutKey>> layout_table;

// The character a key types with the modifier state given (Carbon's modifier bits shifted right
// by 8, as UCKeyTranslate takes them): one code point, printable; nothing for a key that types
// nothing, several characters or a control character (Return, arrows, F keys).
std::optional<char32_t> typed_by(const UCKeyboardLayout* layout, std::uint16_t key_code, UInt32 modifiers) {
    UInt32 dead_key_state = 0;
    UniChar out[4] = {};
    UniCharCount length = 0;
    // No new dead-key state: a dead key gives its own spacing character (^ on a French layout).
    const OSStatus status = UCKeyTranslate(layout, key_code, kUCKeyActionDown, modifiers, LMGetKbdType(),
                                           kUCKeyTranslateNoDeadKeysMask, &dead_key_state, 4, &length, out);
    if (status != noErr || length == 0) return std::nullopt;
    char32_t c = out[0];
    if (length == 2 && out[0] >= 0xD800 && out[0] < 0xDC00 && out[1] >= 0xDC00 && out[1] < 0xE000) {
        c = 0x10000 + ((out[0] - 0xD800) << 10) + (out[1] - 0xDC00);
    } else if (length != 1) {
        return std::nullopt;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF)) return std::nullopt;
    return c;
}

// The table of the layout in use, or nothing when the system gives no Unicode layout data.
std::optional<std::vector<LayoutKey>> read_layout() {
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    if (source == nullptr) return std::nullopt;
    std::optional<std::vector<LayoutKey>> table;
    // Owned by the source, which is released after the table is made.
    const auto data = static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
    if (data != nullptr) {
        const auto* layout = reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(data));
        table.emplace();
        // The keys of a full keyboard have codes below 128; modifier keys type nothing.
        for (const bool shift : {false, true}) {
            for (std::uint16_t code = 0; code < 128; ++code) {
                if (modifier_key_flag(code) != 0) continue;
                const UInt32 state = shift ? (shiftKey >> 8) & 0xFF : 0;
                if (const auto c = typed_by(layout, code, state)) table->push_back({code, *c, shift});
            }
        }
    }
    CFRelease(source);
    return table;
}

void refresh() {
    auto table = read_layout();
    auto shared = std::make_shared<const std::vector<LayoutKey>>(table ? std::move(*table) : ansi_layout());
    const std::lock_guard lock(layout_mutex);
    layout_table = std::move(shared);
}

// Delivered on the main thread's run loop, which the window's event loop runs.
void layout_changed(CFNotificationCenterRef, void*, CFNotificationName, const void*, CFDictionaryRef) { refresh(); }

}  // namespace

void watch_keyboard_layout() {
    refresh();
    static int observer = 0;  // only names this observer
    CFNotificationCenterAddObserver(CFNotificationCenterGetDistributedCenter(), &observer, layout_changed,
                                    kTISNotifySelectedKeyboardInputSourceChanged, nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

std::shared_ptr<const std::vector<LayoutKey>> current_keyboard_layout() {
    {
        const std::lock_guard lock(layout_mutex);
        if (layout_table) return layout_table;
    }
    static const auto ansi = std::make_shared<const std::vector<LayoutKey>>(ansi_layout());
    return ansi;
}

}  // namespace tovarek::platform::macos
