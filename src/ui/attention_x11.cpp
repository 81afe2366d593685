// The window's call for attention on Linux, where GLFW's window is an X11 window (through
// Xwayland on Wayland desktops).
#include "ui/attention.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's X11 native access, as glfw3native.h declares it; that header also wants Xrandr's
// headers, which nothing else here needs.
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace tovarek {
namespace {

// ICCCM's urgency hint, which GLFW's own request does not set.
void set_urgency(GLFWwindow* window, bool urgent) {
    Display* display = glfwGetX11Display();
    const Window handle = glfwGetX11Window(window);
    if (display == nullptr || handle == 0) return;
    XWMHints* hints = XGetWMHints(display, handle);
    XWMHints fresh{};
    XWMHints* target = hints != nullptr ? hints : &fresh;
    if (urgent) {
        target->flags |= XUrgencyHint;
    } else {
        target->flags &= ~XUrgencyHint;
    }
    XSetWMHints(display, handle, target);
    if (hints != nullptr) XFree(hints);
    XFlush(display);
}

}  // namespace

void ask_for_attention(GLFWwindow* window) {
    if (glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE) glfwRestoreWindow(window);
    if (glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_FALSE) glfwShowWindow(window);
    glfwRequestWindowAttention(window);
    set_urgency(window, true);
}

void withdraw_attention(GLFWwindow* window) { set_urgency(window, false); }

}  // namespace tovarek
