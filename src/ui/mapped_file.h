#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovarek {

// A file mapped read-only into memory for as long as this lives. Font files are used this way:
// their pages are shared with the page cache and only those read are loaded, where reading
// a 20 MB collection whole would keep it all in the heap.
class MappedFile {
public:
    // Empty when the file cannot be opened or mapped.
    explicit MappedFile(const std::string& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {data_, size_}; }
    bool empty() const { return size_ == 0; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tovarek
