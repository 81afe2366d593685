// The window's call for attention on Windows: GLFW's request flashes the taskbar button.
#include "ui/attention.h"

#include <GLFW/glfw3.h>

namespace tovarek {

// A hidden window is shown, but never takes the keyboard from the application in front: the
// user may be typing there, and a Return meant there must not answer. A minimized one stays on
// the taskbar, which flashes.
void ask_for_attention(GLFWwindow* window) {
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_FALSE &&
        glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_FALSE) {
        glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
        glfwShowWindow(window);
        glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    }
    glfwRequestWindowAttention(window);
}

// The taskbar button stops flashing by itself once the window is active.
void withdraw_attention(GLFWwindow*) {}

}  // namespace tovarek
