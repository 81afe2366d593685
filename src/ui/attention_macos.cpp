// The window's call for attention on macOS: GLFW's request bounces the Dock icon.
#include "ui/attention.h"

#include <GLFW/glfw3.h>

namespace tovarek {

void ask_for_attention(GLFWwindow* window) {
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE) glfwRestoreWindow(window);
    if (glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_FALSE) glfwShowWindow(window);
    glfwRequestWindowAttention(window);
}

// The Dock stops bouncing by itself once the application is active.
void withdraw_attention(GLFWwindow*) {}

}  // namespace tovarek
