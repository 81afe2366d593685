#include "core/phone_book.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/private_file.h"

namespace tovarek {
namespace {

std::int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PhoneBook::PhoneBook(std::optional<std::filesystem::path> file, Now now)
    : file_(std::move(file)), now_(now ? std::move(now) : Now(system_seconds)) {
    if (file_) writer_ = std::thread([this] { write_while_running(); });
}

PhoneBook::~PhoneBook() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_writer_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void PhoneBook::load() {
    if (!file_) return;
    const auto text = read_phone_file(*file_);
    std::unique_lock lock(mutex_);
    if (text && !*text) return;  // no phone remembered yet
    if (text) {
        if (auto phones = parse_phone_book(**text)) {
            phones_ = std::move(*phones);
            changed(lock, false);
            return;
        }
    }
    if (!text && text.error().kind != ErrorKind::damaged) {
        read_only_ = true;
        problem_ = "The remembered phones could not be read from " + file_->string() + " (" + text.error().message +
                   "); no phone is remembered in this run and the file is left as it is.";
        log_error(*problem_);
        changed(lock, false);
        return;
    }
    // Kept under a name of its own, for the user to look at; never overwritten by the next save.
    auto aside = *file_;
    aside += ".damaged-" + std::to_string(now_());
    std::error_code ec;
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
    changed(lock, false);
}

std::optional<std::string> PhoneBook::key_of(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : phones_) {
        if (p.by == RememberedPhone::By::key && p.id == id) return p.key;
    }
    return std::nullopt;
}

bool PhoneBook::knows_address(const Phone& phone) const {
    std::lock_guard lock(mutex_);
    const Phone cut{phone.ip, cut_name(phone.device_name)};
    return std::any_of(phones_.begin(), phones_.end(), [&](const RememberedPhone& p) {
        return p.by == RememberedPhone::By::address && p.phone == cut;
    });
}

void PhoneBook::add(RememberedPhone phone) {
    if (phones_.size() >= max_remembered_phones) {
        phones_.erase(std::min_element(phones_.begin(), phones_.end(),
                                       [](const auto& a, const auto& b) { return a.last_seen < b.last_seen; }));
    }
    phones_.push_back(std::move(phone));
}

void PhoneBook::remember(const Remember& what) {
    const Phone phone{what.phone.ip, cut_name(what.phone.device_name)};
    std::unique_lock lock(mutex_);
    const auto now = now_();
    if (what.what == Remember::What::device_key) {
        add({RememberedPhone::By::key, what.id, what.key, phone, now});
        changed(lock);
        return;
    }
    for (auto& p : phones_) {
        const bool match = what.what == Remember::What::seen_by_key
                               ? p.by == RememberedPhone::By::key && p.id == what.id
                               : p.by == RememberedPhone::By::address && p.phone == phone;
        if (!match) continue;
        p.phone = phone;
        p.last_seen = now;
        changed(lock);
        return;
    }
}

void PhoneBook::remember_address(const Phone& phone) {
    const Phone cut{phone.ip, cut_name(phone.device_name)};
    std::unique_lock lock(mutex_);
    const bool known = std::any_of(phones_.begin(), phones_.end(), [&](const RememberedPhone& p) {
        return p.by == RememberedPhone::By::address && p.phone == cut;
    });
    if (!known) add({RememberedPhone::By::address, {}, {}, cut, now_()});
    changed(lock);
}

bool PhoneBook::forget(const RememberedPhone& entry) {
    std::unique_lock lock(mutex_);
    const auto removed = std::erase_if(phones_, [&](const RememberedPhone& p) {
        if (p.by != entry.by) return false;
        return p.by == RememberedPhone::By::key ? p.id == entry.id : p.phone == entry.phone;
    });
    if (removed == 0) return false;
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

void PhoneBook::flush() {
    std::unique_lock lock(mutex_);
    const auto target = wanted_;
    written_now_.wait(lock, [&] { return written_ >= target || !writer_.joinable(); });
}

void PhoneBook::changed(std::unique_lock<std::mutex>& lock, bool to_disk) {
    ++version_;
    if (to_disk && file_ && !read_only_) {
        wanted_ = version_;
        wake_writer_.notify_one();
    }
    const auto notify = on_change_;
    lock.unlock();
    if (notify) notify();
}

void PhoneBook::write_while_running() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_writer_.wait(lock, [&] { return stopping_ || wanted_ > written_; });
        if (wanted_ <= written_) return;  // stopping, and everything is written
        const auto target = wanted_;
        const auto text = phone_book_text(phones_);
        lock.unlock();
        const auto saved = write_private_file(*file_, text);
        lock.lock();
        written_ = target;
        const auto before = problem_;
        if (!saved) {
            problem_ = "The remembered phones could not be saved: " + saved.error().message;
        } else if (save_failed_) {
            problem_.reset();
        }
        save_failed_ = !saved;
        written_now_.notify_all();
        if (problem_ != before) {
            if (problem_) log_error(*problem_);
            changed(lock, false);
            lock.lock();
        }
    }
}

}  // namespace tovarek
