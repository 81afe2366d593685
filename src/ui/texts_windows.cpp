// Windows: the panel's wording.
#include "ui/texts.h"

namespace tovarek {

const PanelTexts& panel_texts() {
    static constexpr PanelTexts texts{
        .app_route = "Phone apps that speak this protocol find this PC by themselves.",
        .no_network = "Connect this PC to the Wi-Fi that the phone uses, then click Refresh IP.",
        .guide = "1. Keep this PC and the phone on the same Wi-Fi (when Windows asks, allow private networks).\n"
                 "2. Scan the code with the phone's camera and open the page.\n"
                 "3. Click Allow here when the phone asks.",
    };
    return texts;
}

}  // namespace tovarek
