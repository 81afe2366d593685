#include "observer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "clock.h"

namespace bench {

struct Observer {
    Display* display = nullptr;
    Window window = 0;
    XIM im = nullptr;
    XIC ic = nullptr;
    int xi_opcode = 0;
    std::int64_t started_ns = now_ns();
    std::atomic<bool> stop{false};
    std::thread thread;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::int64_t> motions;
    std::vector<ObservedKey> keys;
};

namespace {

void take_focus(Observer& o) {
    XRaiseWindow(o.display, o.window);
    XSetInputFocus(o.display, o.window, RevertToPointerRoot, CurrentTime);
    XFlush(o.display);
}

void record_key(Observer& o, XKeyEvent& event, std::int64_t t) {
    char buffer[64];
    KeySym keysym = NoSymbol;
    int length = 0;
    if (o.ic != nullptr) {
        Status status = 0;
        length = Xutf8LookupString(o.ic, &event, buffer, sizeof buffer, &keysym, &status);
        if (status != XLookupChars && status != XLookupBoth) length = 0;
    } else {
        length = XLookupString(&event, buffer, sizeof buffer, &keysym, nullptr);
    }
    if (length <= 0) return;
    std::lock_guard lock(o.mutex);
    o.keys.push_back({t, keysym, std::string(buffer, static_cast<std::size_t>(length))});
    o.arrived.notify_all();
}

// Raw motions are collected per read and handed over together: a lock and a wake-up per
// motion would cost the bench more CPU than the agent under a flood, on the same two cores.
void handle_event(Observer& o, XEvent& event, std::int64_t t, std::vector<std::int64_t>& motions) {
    if (event.type == GenericEvent && event.xcookie.extension == o.xi_opcode) {
        if (event.xcookie.evtype == XI_RawMotion) motions.push_back(t);
        return;
    }
    switch (event.type) {
    case KeyPress: record_key(o, event.xkey, t); break;
    case MappingNotify:
        // The typing helper binds spare keycodes to characters the keymap lacks.
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    case FocusOut:
        if (event.xfocus.detail != NotifyInferior && event.xfocus.mode == NotifyNormal) take_focus(o);
        break;
    default: break;
    }
}

void run(Observer& o) {
    pollfd fd{ConnectionNumber(o.display), POLLIN, 0};
    while (!o.stop.load()) {
        if (XPending(o.display) == 0) {
            ::poll(&fd, 1, 20);
            continue;
        }
        std::vector<std::int64_t> motions;
        // Bounded, so that a flood that never lets the queue run dry still hands motions over.
        for (int taken = 0; taken < 1024 && XPending(o.display) > 0; ++taken) {
            XEvent event;
            XNextEvent(o.display, &event);
            handle_event(o, event, now_ns(), motions);
        }
        if (!motions.empty()) {
            std::lock_guard lock(o.mutex);
            o.motions.insert(o.motions.end(), motions.begin(), motions.end());
            o.arrived.notify_all();
        }
    }
}

void open_window(Observer& o) {
    Display* d = o.display;
    const int screen = DefaultScreen(d);
    o.window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 240, 80, 0, BlackPixel(d, screen),
                                   WhitePixel(d, screen));
    XStoreName(d, o.window, "tovarek-bench-recorder");
    XSelectInput(d, o.window, KeyPressMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(d, o.window);
    for (XEvent event;;) {
        XWindowEvent(d, o.window, StructureNotifyMask, &event);
        if (event.type == MapNotify) break;
    }
    // Characters, including those the keymap lacks, come out as UTF-8 through a local input method.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    XSetLocaleModifiers("@im=none");
    o.im = XOpenIM(d, nullptr, nullptr, nullptr);
    if (o.im != nullptr) {
        o.ic = XCreateIC(o.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, o.window,
                         XNFocusWindow, o.window, nullptr);
    }
    take_focus(o);
}

void select_raw_events(Observer& o) {
    int event = 0, error = 0;
    if (!XQueryExtension(o.display, "XInputExtension", &o.xi_opcode, &event, &error))
        throw std::runtime_error("the X server has no XInput extension");
    int major = 2, minor = 0;
    if (XIQueryVersion(o.display, &major, &minor) != Success) throw std::runtime_error("XInput 2 is missing");
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(o.display, DefaultRootWindow(o.display), &mask, 1);
}

std::size_t count_since(const std::vector<std::int64_t>& stamps, std::int64_t since_ns) {
    return static_cast<std::size_t>(stamps.end() - std::lower_bound(stamps.begin(), stamps.end(), since_ns));
}

std::size_t keys_count_since(const std::vector<ObservedKey>& keys, std::int64_t since_ns) {
    return static_cast<std::size_t>(
        std::count_if(keys.begin(), keys.end(), [&](const ObservedKey& k) { return k.t_ns >= since_ns; }));
}

}  // namespace

void ObserverDeleter::operator()(Observer* o) const {
    o->stop = true;
    if (o->thread.joinable()) o->thread.join();
    if (o->ic != nullptr) XDestroyIC(o->ic);
    if (o->im != nullptr) XCloseIM(o->im);
    if (o->display != nullptr) XCloseDisplay(o->display);
    delete o;
}

ObserverHandle start_observer() {
    ObserverHandle o(new Observer);
    o->display = XOpenDisplay(nullptr);
    if (o->display == nullptr) throw std::runtime_error("cannot open the X display");
    select_raw_events(*o);
    open_window(*o);
    XSync(o->display, False);
    o->thread = std::thread(run, std::ref(*o));
    return o;
}

std::vector<std::int64_t> motions_since(Observer& o, std::int64_t since_ns) {
    std::lock_guard lock(o.mutex);
    return {std::lower_bound(o.motions.begin(), o.motions.end(), since_ns), o.motions.end()};
}

std::size_t wait_motions(Observer& o, std::int64_t since_ns, std::size_t count, std::int64_t deadline_ns,
                         std::int64_t quiet_ns) {
    std::unique_lock lock(o.mutex);
    for (;;) {
        const std::size_t have = count_since(o.motions, since_ns);
        const std::int64_t now = now_ns();
        const std::int64_t last = o.motions.empty() ? since_ns : std::max(o.motions.back(), since_ns);
        if (have >= count || now >= deadline_ns || now - last >= quiet_ns) return have;
        o.arrived.wait_for(lock, std::chrono::milliseconds(20));
    }
}

bool wait_quiet(Observer& o, std::int64_t quiet_ns, std::int64_t deadline_ns) {
    std::unique_lock lock(o.mutex);
    for (;;) {
        const std::int64_t now = now_ns();
        const std::int64_t last = o.motions.empty() ? o.started_ns : o.motions.back();
        if (now - last >= quiet_ns) return true;
        if (now >= deadline_ns) return false;
        o.arrived.wait_for(lock, std::chrono::milliseconds(20));
    }
}

std::vector<ObservedKey> keys_since(Observer& o, std::int64_t since_ns) {
    std::lock_guard lock(o.mutex);
    std::vector<ObservedKey> out;
    for (const auto& key : o.keys)
        if (key.t_ns >= since_ns) out.push_back(key);
    return out;
}

std::size_t wait_keys(Observer& o, std::int64_t since_ns, std::size_t count, std::int64_t deadline_ns) {
    std::unique_lock lock(o.mutex);
    for (;;) {
        const std::size_t have = keys_count_since(o.keys, since_ns);
        if (have >= count || now_ns() >= deadline_ns) return have;
        o.arrived.wait_for(lock, std::chrono::milliseconds(20));
    }
}

}  // namespace bench
