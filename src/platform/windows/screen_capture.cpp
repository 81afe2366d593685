/*
 * Takes a screenshot of the whole virtual desktop and writes it to a new PNG file. The bounds come
 * from GetSystemMetrics. desktop_pixels copies the screen through a GDI memory bitmap into
 * top-down RGB rows, and stb_image_write encodes them in memory through append. The file is
 * created only after that, so a copy or encoding failure leaves no file behind.
 */
#include "platform/windows/screen_capture.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace tovarek::windows {
namespace {

// The desktop's pixels as RGB rows, top row first.
Result<std::vector<unsigned char>> desktop_pixels(int left, int top, int width, int height) {
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) return Error{"Windows gave no screen to capture", ErrorKind::refused};
    HDC memory = ::CreateCompatibleDC(screen);
    // The bitmap must be compatible with the screen DC; a fresh memory DC only holds a monochrome
    // bitmap.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    std::vector<unsigned char> bgra(static_cast<std::size_t>(width) * height * 4);
    bool copied = false;
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        // CAPTUREBLT includes layered windows in the copy.
        copied = ::BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT) != 0;
        ::SelectObject(memory, previous);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Success needs both the copy and all height rows read back.
        copied = copied && ::GetDIBits(memory, bitmap, 0, height, bgra.data(), &info, DIB_RGB_COLORS) == height;
    }
    // Each GDI object is released whichever step failed.
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (memory != nullptr) ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (!copied) return Error{"The screen could not be copied", ErrorKind::refused};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // 32-bit DIB pixels are blue, green, red and an unused byte, and their rows need no padding.
    // Reordering gives RGB and drops the fourth byte.
    for (std::size_t i = 0, j = 0; i < bgra.size(); i += 4, j += 3) {
        rgb[j] = bgra[i + 2];
        rgb[j + 1] = bgra[i + 1];
        rgb[j + 2] = bgra[i];
    }
    return rgb;
}

// stb calls this for each chunk of encoded PNG, with the string passed as context.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Result<void> capture_desktop_png(const std::filesystem::path& path) {
    // The virtual desktop can start left of or above the primary monitor, so left and top may be
    // negative.
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return Error{"Windows named no screen to capture", ErrorKind::not_found};
    const auto rgb = TRY(desktop_pixels(left, top, width, height));
    std::string png;
    // A stride of width * 3 matches the unpadded rows built above.
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
        return Error{"The screenshot could not be made into a PNG"};
    }
    // CREATE_NEW: a file of that name, the user's or another screenshot's, is never replaced.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A name already taken (ERROR_FILE_EXISTS) is reported as refused; other failures as failed.
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return Error{"Could not create " + path.string() + " (Windows error " + std::to_string(error) + ")",
                     error == ERROR_FILE_EXISTS ? ErrorKind::refused : ErrorKind::failed};
    }
    DWORD written = 0;
    // A short write counts as a failure too.
    const bool whole = ::WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
                       written == png.size();
    ::CloseHandle(file);
    // The incomplete file is deleted so that no truncated PNG stays under the name.
    if (!whole) {
        ::DeleteFileW(path.c_str());
        return Error{"Could not write " + path.string()};
    }
    return {};
}

}  // namespace tovarek::windows
