// Linux: the panel's wording.
#include "ui/texts.h"

namespace tovarek {

const PanelTexts& panel_texts() {
    static constexpr PanelTexts texts{
        .app_route = "With the Tovarek phone app instead: search for this computer, then connect.",
        .no_network = "Connect this computer to the Wi-Fi that the phone uses, then click Refresh IP.",
        .guide = "1. Keep the computer and phone on the same Wi-Fi.\n"
                 "2. Scan the code, or search for this computer in the phone app.\n"
                 "3. Click Allow here when the phone asks.",
    };
    return texts;
}

}  // namespace tovarek
