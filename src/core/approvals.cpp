#include "core/approvals.h"

#include <algorithm>

namespace tovarek {

Approvals::Asked Approvals::ask(Phone phone, Wake wake) {
    Wake notify;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (std::find(allowed_.begin(), allowed_.end(), phone) != allowed_.end()) {
            return {Verdict::allowed, 0};
        }
        id = next_id_++;
        pending_.push_back({id, std::move(phone), std::move(wake)});
        notify = on_change_;
    }
    if (notify) notify();
    return {Verdict::pending, id};
}

Verdict Approvals::take_verdict(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = decided_.find(id);
    if (found == decided_.end()) return Verdict::pending;
    const Verdict verdict = found->second;
    decided_.erase(found);
    return verdict;
}

void Approvals::withdraw(std::uint64_t id) {
    Wake notify;
    {
        std::lock_guard lock(mutex_);
        if (std::erase_if(pending_, [id](const Pending& p) { return p.id == id; }) > 0) notify = on_change_;
        decided_.erase(id);
    }
    if (notify) notify();
}

void Approvals::set_on_change(Wake notify) {
    std::lock_guard lock(mutex_);
    on_change_ = std::move(notify);
}

std::optional<ApprovalRequest> Approvals::front() const {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return std::nullopt;
    return ApprovalRequest{pending_.front().id, pending_.front().phone};
}

void Approvals::decide(std::uint64_t id, Verdict verdict) {
    if (verdict == Verdict::pending) return;
    std::vector<Wake> to_wake;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
        if (it == pending_.end()) return;  // withdrawn or already decided
        const Phone phone = it->phone;
        const auto settle = [&](const Pending& p) {
            decided_[p.id] = verdict;
            to_wake.push_back(p.wake);
        };
        if (verdict == Verdict::allowed) {
            allowed_.push_back(phone);
            // The same phone's other connections waiting for an answer are let in as well.
            std::erase_if(pending_, [&](const Pending& p) {
                if (!(p.phone == phone)) return false;
                settle(p);
                return true;
            });
        } else {
            settle(*it);
            pending_.erase(it);
        }
    }
    // Woken outside the lock so that an asker may call back in at once.
    for (auto& wake : to_wake) {
        if (wake) wake();
    }
}

}  // namespace tovarek
