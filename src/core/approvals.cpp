#include "core/approvals.h"

#include <algorithm>

namespace tovarek {

Approvals::Asked Approvals::ask(Phone phone, Wake wake, bool offer_remember) {
    Wake notify;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        const auto now = now_();
        std::erase_if(declined_, [&](const auto& entry) { return now - entry.second >= decline_memory; });
        if (declined_.contains(phone.ip)) return {Verdict::declined, 0};
        id = next_id_++;
        const bool address_busy =
            std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.phone.ip == phone.ip; });
        if (address_busy) {
            waiting_.push_back({id, std::move(phone), std::move(wake), offer_remember});
            return {Verdict::pending, id};
        }
        put_up({id, std::move(phone), std::move(wake), offer_remember});
        notify = on_change_;
    }
    if (notify) notify();
    return {Verdict::pending, id};
}

void Approvals::put_up(Pending pending) {
    const auto now = now_();
    const auto last = prompted_at_.find(pending.phone.ip);
    pending.shown_from = last == prompted_at_.end() ? now : std::max(now, last->second + prompt_interval);
    // Entries older than the interval say nothing more.
    std::erase_if(prompted_at_, [&](const auto& entry) { return now - entry.second >= prompt_interval; });
    prompted_at_[pending.phone.ip] = pending.shown_from;
    pending_.push_back(std::move(pending));
}

Verdict Approvals::take_verdict(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = decided_.find(id);
    if (found == decided_.end()) return Verdict::pending;
    const Verdict verdict = found->second;
    decided_.erase(found);
    return verdict;
}

bool Approvals::promote(const std::string& ip) {
    if (std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.phone.ip == ip; })) return false;
    const auto next = std::find_if(waiting_.begin(), waiting_.end(), [&](const Pending& p) { return p.phone.ip == ip; });
    if (next == waiting_.end()) return false;
    Pending moved = std::move(*next);
    waiting_.erase(next);
    put_up(std::move(moved));
    return true;
}

void Approvals::withdraw(std::uint64_t id) {
    Wake notify;
    {
        std::lock_guard lock(mutex_);
        const auto shown = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
        if (shown != pending_.end()) {
            const std::string ip = shown->phone.ip;
            pending_.erase(shown);
            promote(ip);
            notify = on_change_;
        } else {
            std::erase_if(waiting_, [id](const Pending& p) { return p.id == id; });
        }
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
    const auto now = now_();
    for (const auto& p : pending_) {
        if (p.shown_from <= now) return ApprovalRequest{p.id, p.phone, p.offer_remember};
    }
    return std::nullopt;
}

std::optional<Approvals::Clock::time_point> Approvals::next_prompt_at() const {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> next;
    for (const auto& p : pending_) {
        if (!next || p.shown_from < *next) next = p.shown_from;
    }
    return next;
}

void Approvals::decide(std::uint64_t id, Verdict verdict) {
    if (verdict == Verdict::pending) return;
    std::vector<Wake> to_wake;
    {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
        if (it == pending_.end()) return;  // withdrawn or already decided
        const Phone phone = it->phone;
        if (verdict == Verdict::declined) declined_[phone.ip] = now_();
        // A Decline turns the whole address away; an Allow is for this connection only.
        const auto settle = [&](const Pending& p) {
            if (verdict == Verdict::allowed ? p.id != id : p.phone.ip != phone.ip) return false;
            decided_[p.id] = verdict;
            to_wake.push_back(p.wake);
            return true;
        };
        std::erase_if(pending_, settle);
        std::erase_if(waiting_, settle);
        promote(phone.ip);
    }
    // Woken outside the lock so that an asker may call back in at once.
    for (auto& wake : to_wake) {
        if (wake) wake();
    }
}

bool PromptGuard::answer_counts(std::uint64_t id, Approvals::Clock::time_point now) {
    thread_.check("the prompt's guard");
    if (id != shown_id_) {
        shown_id_ = id;
        shown_since_ = now;
    }
    return now - shown_since_ >= answer_delay;
}

}  // namespace tovarek
