#include <gtest/gtest.h>

#include "ui/texts.h"

namespace tovarek {
namespace {

// Linux: the panel speaks of "this computer" where macOS says "this Mac".
TEST(PanelTexts, NameTheComputerNotAMac) {
    const PanelTexts& texts = panel_texts();
    for (const std::string_view text : {texts.app_route, texts.no_network, texts.guide}) {
        EXPECT_NE(text.find("this computer"), std::string_view::npos) << text;
        EXPECT_EQ(text.find("Mac"), std::string_view::npos) << text;
    }
}

}  // namespace
}  // namespace tovarek
