#include "core/notices.h"

#include <algorithm>
#include <utility>

namespace tovarek {

bool Notices::raise(Notice notice) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        const auto same_kind = std::find_if(shown_.begin(), shown_.end(),
                                            [&](const Notice& shown) { return shown.kind == notice.kind; });
        if (same_kind != shown_.end()) {
            if (*same_kind == notice) return false;
            *same_kind = std::move(notice);
        } else {
            shown_.push_back(std::move(notice));
        }
        notify = on_change_;
    }
    if (notify) notify();
    return true;
}

void Notices::clear(NoticeKind kind) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (std::erase_if(shown_, [&](const Notice& shown) { return shown.kind == kind; }) == 0) return;
        notify = on_change_;
    }
    if (notify) notify();
}

std::vector<Notice> Notices::current() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void Notices::set_on_change(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    on_change_ = std::move(notify);
}

}  // namespace tovarek
