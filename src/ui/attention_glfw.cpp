// The window's call for attention on macOS and Windows, through GLFW's request: the Dock icon
// bounces, or the taskbar button flashes.
#include "ui/attention.h"

#include <GLFW/glfw3.h>

namespace tovarek {

// A hidden window is shown, but never takes the keyboard from the application in front: the
// user may be typing there, and a Return meant there must not answer. A minimized one stays in
// the Dock or on the taskbar, which calls.
void ask_for_attention(GLFWwindow* window) {
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_FALSE &&
        glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_FALSE) {
        glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
        glfwShowWindow(window);
        glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    }
    glfwRequestWindowAttention(window);
}

// The Dock stops bouncing, and the taskbar button flashing, by themselves once the window is
// active.
void withdraw_attention(GLFWwindow*) {}

}  // namespace tovarek
