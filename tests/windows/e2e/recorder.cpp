// A window that records the input it receives, a line per event, into the file named by its
// argument: what the end-to-end tests read back after the seam posted input into it. It covers
// the whole virtual desktop, so that window and screen coordinates are the same, and takes the
// focus when it shows (there is no window manager).
#include <windows.h>

#include <cstdio>

namespace {

FILE* out = nullptr;

// "event a b": the event's name and up to two numbers (0 where it has none).
void record(const char* event, long a = 0, long b = 0) {
    std::fprintf(out, "%s %ld %ld\n", event, a, b);
    std::fflush(out);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_MOUSEMOVE: record("move", static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))); return 0;
    // With the modifier keys Windows says were down: MK_CONTROL and MK_SHIFT in the message, the
    // Alt and Windows keys' state (GetKeyState) as 1 and 2.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        record(message == WM_LBUTTONDOWN ? "left_down" : "left_up", static_cast<long>(w & (MK_CONTROL | MK_SHIFT)),
               ((::GetKeyState(VK_MENU) & 0x8000) != 0 ? 1 : 0) | ((::GetKeyState(VK_LWIN) & 0x8000) != 0 ? 2 : 0));
        return 0;
    case WM_LBUTTONDBLCLK: record("left_double"); return 0;
    case WM_RBUTTONDOWN: record("right_down"); return 0;
    case WM_RBUTTONUP: record("right_up"); return 0;
    case WM_MOUSEWHEEL: record("wheel", GET_WHEEL_DELTA_WPARAM(w)); return 0;
    case WM_MOUSEHWHEEL: record("hwheel", GET_WHEEL_DELTA_WPARAM(w)); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: record("key_down", static_cast<long>(w), (::GetKeyState(VK_CONTROL) & 0x8000) != 0); return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: record("key_up", static_cast<long>(w)); return 0;
    case WM_CHAR: record("char", static_cast<long>(w)); return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return ::DefWindowProcW(window, message, w, l);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || (out = _wfopen(argv[1], L"w")) == nullptr) return 2;
    WNDCLASSW window_class{};
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    window_class.lpszClassName = L"TovarekRecorder";
    ::RegisterClassW(&window_class);
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST, L"TovarekRecorder", L"Tovarek recorder", WS_POPUP | WS_VISIBLE,
                                    ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                                    ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr, nullptr, window_class.hInstance, nullptr);
    if (window == nullptr) return 3;
    ::SetForegroundWindow(window);
    ::SetFocus(window);
    std::fprintf(out, "ready 0 0\n");
    std::fflush(out);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    std::fclose(out);
    return 0;
}
