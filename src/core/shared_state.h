#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/approvals.h"
#include "core/connected_phones.h"
#include "core/notices.h"
#include "core/pairing_secret.h"
#include "core/phone_book.h"

namespace tovarek {

inline constexpr std::uint16_t websocket_port = 38475;
inline constexpr std::uint16_t discovery_port = 38476;

// One value behind its own mutex. std::mutex is released by the guard even when
// the holder throws, so a failed holder never leaves the value locked.
template <typename T>
class Guarded {
public:
    explicit Guarded(T value) : value_(std::move(value)) {}

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_;
};

// The facts the window and the network side share. Copies duplicate
// device_name and share everything else.
struct SharedState {
    SharedState(std::string name, std::vector<std::string> ips)
        : device_name(std::move(name)),
          server_ready(std::make_shared<Guarded<bool>>(false)),
          listen_problem(std::make_shared<Guarded<std::optional<std::string>>>(std::nullopt)),
          local_ips(std::make_shared<Guarded<std::vector<std::string>>>(std::move(ips))),
          approvals(std::make_shared<Approvals>()),
          notices(std::make_shared<Notices>()),
          pairing_secret(std::make_shared<PairingSecret>()),
          phones(std::make_shared<PhoneBook>()),
          connected(std::make_shared<ConnectedPhones>()) {}

    std::string device_name;
    std::shared_ptr<Guarded<bool>> server_ready;
    // Why phones cannot connect (the port is taken), once the listener has failed.
    std::shared_ptr<Guarded<std::optional<std::string>>> listen_problem;
    std::shared_ptr<Guarded<std::vector<std::string>>> local_ips;
    // Which phones the user let control this computer; asked by handlers, answered in the window.
    std::shared_ptr<Approvals> approvals;
    // What the input side wants the user to know; raised by workers, shown in the window.
    std::shared_ptr<Notices> notices;
    // The one-time secret of the address shown in the window; redeemed by handlers.
    std::shared_ptr<PairingSecret> pairing_secret;
    // The phones let in for good; for this run only unless main gives it a file.
    std::shared_ptr<PhoneBook> phones;
    // The phones connected now, for the window's list and its Disconnect buttons.
    std::shared_ptr<ConnectedPhones> connected;
};

}  // namespace tovarek
