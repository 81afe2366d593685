// The window's call for attention on Linux, where GLFW's window is an X11 window (through
// Xwayland on Wayland desktops).
#include "ui/attention.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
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

// _NET_WM_USER_TIME 0 tells the window manager that the window comes up without the user
// asking for it, so that mapping it does not give it the keyboard focus; removed again once the
// window is up, so that a later deliberate show (a second start) focuses it as usual.
void set_no_user_time(GLFWwindow* window, bool on) {
    Display* display = glfwGetX11Display();
    const Window handle = glfwGetX11Window(window);
    if (display == nullptr || handle == 0) return;
    const Atom user_time = XInternAtom(display, "_NET_WM_USER_TIME", False);
    if (on) {
        const unsigned long zero = 0;
        XChangeProperty(display, handle, user_time, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&zero), 1);
    } else {
        XDeleteProperty(display, handle, user_time);
    }
    XFlush(display);
}

}  // namespace

// A hidden window is shown, but never with the keyboard focus: the user may be typing in
// another application, and a Return meant there must not answer. A minimized one stays
// minimized, its taskbar entry asking for attention: window managers give a window they restore
// the focus.
void ask_for_attention(GLFWwindow* window) {
    const bool iconified = glfwGetWindowAttrib(window, GLFW_ICONIFIED) == GLFW_TRUE;
    if (!iconified && glfwGetWindowAttrib(window, GLFW_VISIBLE) == GLFW_FALSE) {
        glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
        set_no_user_time(window, true);
        glfwShowWindow(window);
        set_no_user_time(window, false);
        glfwSetWindowAttrib(window, GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    }
    glfwRequestWindowAttention(window);
    set_urgency(window, true);
}

void withdraw_attention(GLFWwindow* window) { set_urgency(window, false); }

}  // namespace tovarek
