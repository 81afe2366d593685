// macOS: the panel's wording.
#include "ui/texts.h"

namespace tovarek {

const PanelTexts& panel_texts() {
    static constexpr PanelTexts texts{
        .app_route = "Phone apps that speak this protocol find this Mac by themselves.",
        .no_network = "Connect this Mac to the Wi-Fi that the phone uses, then click Refresh IP.",
        .guide = "1. Keep this Mac and the phone on the same Wi-Fi.\n"
                 "2. Scan the code with the phone's camera and open the page.\n"
                 "3. Click Allow here when the phone asks.",
    };
    return texts;
}

}  // namespace tovarek
