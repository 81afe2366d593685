#include "core/windows/error_text.h"

#include <windows.h>

namespace tovarek {

std::string windows_error_text(unsigned long code) {
    std::string text = "Windows error " + std::to_string(code);
    char* message = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        std::string said(message, length);
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
        if (!said.empty()) text += " (" + said + ")";
    }
    ::LocalFree(message);
    return text;
}

}  // namespace tovarek
