#pragma once

#include <string>

#include "core/approvals.h"
#include "core/phone_book.h"
#include "ui/widgets.h"

namespace tovarek {

// The question about the oldest phone waiting to be allowed, with "Allow" and "Decline",
// then 16 points of space; nothing when no phone waits. Allow has the keyboard focus, so
// Return allows; Return declines only when the user has moved the focus to Decline.
// Answers through approvals; a click or Return in the first PromptGuard::answer_delay of a
// prompt is ignored. For a phone that cannot keep a key, a "Remember this phone" box (off for
// each new prompt) lets Allow remember it in phones by its address and name. Window thread only.
void approval_prompt(const DrawContext& ui, Approvals& approvals, PhoneBook& phones);

// “{device_name}” at {ip} wants to control this computer; “{device_name}” on this computer
// wants to control this computer for a loopback address. The name is shown on one line
// and cut after 64 characters, so that no phone can push the buttons out of the window.
std::string approval_question(const Phone& phone);

}  // namespace tovarek
