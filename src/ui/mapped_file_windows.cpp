// Windows: the file mapped through a file-mapping object; the path is UTF-8.
#include "ui/mapped_file.h"

#include <windows.h>

#include <filesystem>
#include <utility>

namespace tovarek {

MappedFile::MappedFile(const std::string& path) {
    if (path.empty()) return;
    const HANDLE file = ::CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0 && ::GetFileType(file) == FILE_TYPE_DISK) {
        // The view keeps the mapping alive: both handles are closed at once.
        const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view != nullptr) {
                data_ = static_cast<const char*>(view);
                size_ = static_cast<std::size_t>(size.QuadPart);
            }
            ::CloseHandle(mapping);
        }
    }
    ::CloseHandle(file);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
}

}  // namespace tovarek
