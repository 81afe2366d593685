#pragma once

struct GLFWwindow;

namespace tovarek {

// A phone waits for an answer: the window comes back from the Dock or the taskbar, or is shown
// again when hidden, and asks for the user's attention (the Dock's bounce on macOS; on X11 the
// urgency hint and the window manager's "demands attention"). It does not take the keyboard
// focus from what the user is typing into.
void ask_for_attention(GLFWwindow* window);

// Nobody waits any more: the urgency is withdrawn.
void withdraw_attention(GLFWwindow* window);

}  // namespace tovarek
