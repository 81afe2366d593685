#include "core/phone_book.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config_home.h"
#include "core/crypto.h"
#include "core/log.h"
#include "core/result.h"

namespace tovarek {
namespace {

constexpr std::string_view first_line = "tovarek phones 1";
constexpr std::size_t id_bytes = 16;
// 256 bits: HMAC-SHA-256 gains nothing from a longer key.
constexpr std::size_t key_bytes = 32;

bool is_hex(std::string_view s, std::size_t digits) {
    return s.size() == digits && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Names may hold any byte; the ones that would break a line or a field are written %XX.
std::string escape(std::string_view s) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const auto decoded = from_hex(s.substr(i + 1, 2));
        if (!decoded) return std::nullopt;
        out += *decoded;
        i += 2;
    }
    return out;
}

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<std::int64_t> to_seconds(std::string_view s) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < 0) return std::nullopt;
    return value;
}

bool valid_address(std::string_view s) { return !s.empty() && s.size() <= 64 && escape(s) == s; }

std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string describe_errno(int error) { return std::generic_category().message(error); }

}  // namespace

// Writes text to path through a private temporary file beside it, flushed to the disk before
// it takes path's place.
Result<void> write_atomically(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    const auto folder = path.parent_path();
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return Error{"cannot make " + folder.string() + ": " + ec.message()};
        ::chmod(folder.c_str(), 0700);
    }
    const auto temporary = path.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{"cannot write " + temporary + ": " + describe_errno(errno)};
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = ok ? errno : error;
        ::unlink(temporary.c_str());
        return Error{"cannot write " + path.string() + ": " + describe_errno(failure)};
    }
    return {};
}

std::string phone_book_text(const std::vector<RememberedPhone>& phones) {
    std::ostringstream out;
    out << first_line << '\n';
    for (const auto& p : phones) {
        if (p.by == RememberedPhone::By::key) {
            out << "key\t" << p.id << '\t' << p.key << '\t' << p.last_seen << '\t' << p.phone.ip << '\t'
                << escape(p.phone.device_name) << '\n';
        } else {
            out << "address\t" << p.phone.ip << '\t' << p.last_seen << '\t' << escape(p.phone.device_name) << '\n';
        }
    }
    return out.str();
}

std::optional<std::vector<RememberedPhone>> parse_phone_book(std::string_view text) {
    std::vector<RememberedPhone> phones;
    if (!text.starts_with(first_line) || !text.ends_with('\n')) return std::nullopt;
    text.remove_prefix(first_line.size());
    if (text.front() != '\n') return std::nullopt;
    text.remove_prefix(1);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto fields = split_tabs(text.substr(0, end));
        text.remove_prefix(end + 1);
        RememberedPhone p;
        std::optional<std::int64_t> seen;
        std::optional<std::string> name;
        if (fields.size() == 6 && fields[0] == "key") {
            p.by = RememberedPhone::By::key;
            if (!is_hex(fields[1], 2 * id_bytes) || !is_hex(fields[2], 2 * key_bytes)) return std::nullopt;
            p.id = fields[1];
            p.key = fields[2];
            seen = to_seconds(fields[3]);
            p.phone.ip = fields[4];
            name = unescape(fields[5]);
        } else if (fields.size() == 4 && fields[0] == "address") {
            p.by = RememberedPhone::By::address;
            p.phone.ip = fields[1];
            seen = to_seconds(fields[2]);
            name = unescape(fields[3]);
        } else {
            return std::nullopt;
        }
        if (!seen || !name || !valid_address(p.phone.ip)) return std::nullopt;
        p.last_seen = *seen;
        p.phone.device_name = std::move(*name);
        phones.push_back(std::move(p));
    }
    return phones;
}

std::optional<std::filesystem::path> config_folder() {
    const char* home = std::getenv("HOME");
#if defined(__APPLE__)
    if (home == nullptr || *home != '/') return std::nullopt;
    return std::filesystem::path(home) / "Library" / "Application Support" / "Tovarek";
#else
    (void)home;
    const auto config = xdg_config_home();
    if (!config) return std::nullopt;
    return *config / "tovarek";
#endif
}

PhoneBook::PhoneBook(std::optional<std::filesystem::path> file, Now now)
    : file_(std::move(file)), now_(now ? std::move(now) : Now(system_seconds)) {}

void PhoneBook::load() {
    std::unique_lock lock(mutex_);
    if (!file_) return;
    std::error_code ec;
    if (!std::filesystem::exists(*file_, ec) && !ec) return;  // no phone remembered yet
    std::ifstream in(*file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        read_only_ = true;
        problem_ = "The remembered phones could not be read from " + file_->string() +
                   "; no phone is remembered in this run and the file is left as it is.";
        log_error(*problem_);
        changed(lock);
        return;
    }
    if (auto phones = parse_phone_book(text.str())) {
        phones_ = std::move(*phones);
        changed(lock);
        return;
    }
    // Kept under a name of its own, for the user to look at; never overwritten by the next save.
    auto aside = *file_;
    aside += ".damaged-" + std::to_string(now_());
    std::filesystem::rename(*file_, aside, ec);
    if (ec) {
        read_only_ = true;
        problem_ = "The file of remembered phones, " + file_->string() + ", is damaged and could not be set aside (" +
                   ec.message() + "); no phone is remembered in this run and the file is left as it is.";
    } else {
        problem_ = "The file of remembered phones was damaged. It was set aside as " + aside.string() +
                   "; no phone is remembered now.";
    }
    log_error(*problem_);
    changed(lock);
}

PhoneBook::Issued PhoneBook::issue_key(const Phone& phone) {
    std::unique_lock lock(mutex_);
    Issued issued{random_hex(id_bytes), random_hex(key_bytes)};
    phones_.push_back({RememberedPhone::By::key, issued.id, issued.key, phone, now_()});
    save();
    changed(lock);
    return issued;
}

std::optional<std::string> PhoneBook::key_of(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : phones_) {
        if (p.by == RememberedPhone::By::key && p.id == id) return p.key;
    }
    return std::nullopt;
}

void PhoneBook::seen_by_key(std::string_view id, const Phone& phone) {
    std::unique_lock lock(mutex_);
    for (auto& p : phones_) {
        if (p.by != RememberedPhone::By::key || p.id != id) continue;
        p.phone = phone;
        p.last_seen = now_();
        save();
        changed(lock);
        return;
    }
}

bool PhoneBook::knows_address(const Phone& phone) {
    std::unique_lock lock(mutex_);
    for (auto& p : phones_) {
        if (p.by != RememberedPhone::By::address || !(p.phone == phone)) continue;
        p.last_seen = now_();
        save();
        changed(lock);
        return true;
    }
    return false;
}

void PhoneBook::remember_address(const Phone& phone) {
    std::unique_lock lock(mutex_);
    const bool known = std::any_of(phones_.begin(), phones_.end(), [&](const RememberedPhone& p) {
        return p.by == RememberedPhone::By::address && p.phone == phone;
    });
    if (!known) phones_.push_back({RememberedPhone::By::address, {}, {}, phone, now_()});
    save();
    changed(lock);
}

bool PhoneBook::forget(const RememberedPhone& entry) {
    std::unique_lock lock(mutex_);
    const auto removed = std::erase_if(phones_, [&](const RememberedPhone& p) {
        if (p.by != entry.by) return false;
        return p.by == RememberedPhone::By::key ? p.id == entry.id : p.phone == entry.phone;
    });
    if (removed == 0) return false;
    save();
    changed(lock);
    return true;
}

std::vector<RememberedPhone> PhoneBook::list() const {
    std::lock_guard lock(mutex_);
    return phones_;
}

std::optional<std::string> PhoneBook::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::uint64_t PhoneBook::version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

void PhoneBook::set_on_change(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    on_change_ = std::move(notify);
}

void PhoneBook::changed(std::unique_lock<std::mutex>& lock) {
    ++version_;
    const auto notify = on_change_;
    lock.unlock();
    if (notify) notify();
}

void PhoneBook::save() {
    if (!file_ || read_only_) return;
    if (const auto written = write_atomically(*file_, phone_book_text(phones_)); !written) {
        problem_ = "The remembered phones could not be saved: " + written.error().message;
        log_error(*problem_);
    } else if (problem_ && problem_->starts_with("The remembered phones could not be saved")) {
        problem_.reset();
    }
}

}  // namespace tovarek
