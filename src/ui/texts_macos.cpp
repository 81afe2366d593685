// macOS: the panel's wording.
#include "ui/texts.h"

namespace tovarek {

const PanelTexts& panel_texts() {
    static constexpr PanelTexts texts{
        .instruction = "Open the phone app, search for this Mac, then connect.",
        .guide = "1. Keep the Mac and phone on the same Wi-Fi.\n"
                 "2. Tap Search in the phone app.\n"
                 "3. Choose this Mac and connect.",
    };
    return texts;
}

}  // namespace tovarek
