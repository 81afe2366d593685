#include <gtest/gtest.h>

#include "ui/texts.h"

namespace tovarek {
namespace {

// Linux: the panel speaks of "this computer" where macOS says "this Mac".
TEST(PanelTexts, NameTheComputerNotAMac) {
    const PanelTexts& texts = panel_texts();
    EXPECT_EQ(texts.instruction, "Open the phone app, search for this computer, then connect.");
    EXPECT_EQ(texts.guide, "1. Keep the computer and phone on the same Wi-Fi.\n2. Tap Search in the phone app.\n"
                           "3. Choose this computer and connect.");
}

}  // namespace
}  // namespace tovarek
