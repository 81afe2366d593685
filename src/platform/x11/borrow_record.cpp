#include "platform/x11/borrow_record.h"

#include <sstream>

namespace tovarek::platform::x11 {
namespace {

constexpr std::size_t max_levels = 64;

}  // namespace

std::string format_records(const std::vector<BorrowRecord>& records) {
    std::ostringstream out;
    for (const auto& r : records) {
        out << static_cast<unsigned>(r.keycode) << ' ' << r.original.size();
        for (const Keysym k : r.original) out << ' ' << k;
        out << ' ' << r.lent.size();
        for (const Keysym k : r.lent) out << ' ' << k;
        out << '\n';
    }
    return out.str();
}

std::vector<BorrowRecord> parse_records(std::string_view text) {
    std::vector<BorrowRecord> records;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned keycode = 0;
        std::size_t count = 0;
        BorrowRecord r;
        if (!(fields >> keycode >> count) || keycode < 8 || keycode > 255 || count == 0 || count > max_levels) break;
        r.keycode = static_cast<std::uint8_t>(keycode);
        r.original.resize(count);
        for (Keysym& k : r.original) fields >> k;
        if (!(fields >> count) || count == 0 || count > max_levels) break;
        r.lent.resize(count);
        for (Keysym& k : r.lent) fields >> k;
        std::string rest;
        if (fields.fail() || (fields >> rest)) break;
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace tovarek::platform::x11
