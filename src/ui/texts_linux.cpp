// Linux: the panel's wording.
#include "ui/texts.h"

namespace tovarek {

const PanelTexts& panel_texts() {
    static constexpr PanelTexts texts{
        .instruction = "Open the phone app, search for this computer, then connect.",
        .guide = "1. Keep the computer and phone on the same Wi-Fi.\n"
                 "2. Tap Search in the phone app.\n"
                 "3. Choose this computer and connect.",
    };
    return texts;
}

}  // namespace tovarek
