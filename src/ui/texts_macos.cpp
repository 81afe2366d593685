// macOS: the panel's wording.
#include "ui/texts.h"

namespace tovarek {

const PanelTexts& panel_texts() {
    static constexpr PanelTexts texts{
        .app_route = "With the Tovarek phone app instead: search for this Mac, then connect.",
        .no_network = "Connect this Mac to the Wi-Fi that the phone uses, then click Refresh IP.",
        .guide = "1. Keep the Mac and phone on the same Wi-Fi.\n"
                 "2. Scan the code, or search for this Mac in the phone app.\n"
                 "3. Click Allow here when the phone asks.",
    };
    return texts;
}

}  // namespace tovarek
