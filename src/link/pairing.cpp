#include "link/pairing.h"

#include <utility>
#include <variant>
#include <vector>

#include "core/phone_names.h"

namespace tovarek {
namespace {

PairingActions reply(std::string text) {
    PairingActions actions;
    actions.reply = std::move(text);
    return actions;
}

PairingActions queue(ClientMessage message) {
    PairingActions actions;
    actions.queue = std::move(message);
    return actions;
}

}  // namespace

Pairing::Pairing(std::string peer_address, std::string server_name, Trust trust)
    : server_name_(std::move(server_name)), trust_(std::move(trust)) {
    phone_.ip = std::move(peer_address);
}

void Pairing::on_sealed(PageCredential credential) {
    if (stage_ == PairingStage::waiting_for_hello) sealed_ = std::move(credential);
}

PairingActions Pairing::let_in(std::optional<Remember> seen) {
    stage_ = PairingStage::paired;
    PairingActions actions;
    actions.start_worker = true;
    actions.remember = std::move(seen);
    const bool new_key = sealed_ && sealed_->proven != PageCredential::Proven::device_key &&
                         !sealed_->new_device_id.empty();
    if (new_key) {
        actions.remember = Remember{Remember::What::device_key, phone_, sealed_->new_device_id, sealed_->new_device_key};
        actions.reply = connected_reply_with_device_id(server_name_, sealed_->new_device_id);
        // One key per pairing: a later hello on this connection is only answered.
        sealed_->new_device_id.clear();
        sealed_->new_device_key.clear();
        sealed_->proven = PageCredential::Proven::device_key;
    } else {
        actions.reply = connected_reply(server_name_);
    }
    return actions;
}

PairingActions Pairing::ask_user() {
    stage_ = PairingStage::waiting_for_user;
    PairingActions actions;
    actions.ask_user = phone_;
    actions.offer_remember = !sealed_;
    return actions;
}

std::string Pairing::name_for(std::string_view wanted) const {
    const bool by_key = sealed_ && sealed_->proven == PageCredential::Proven::device_key;
    bool returning = false;
    std::optional<std::string> own;
    std::vector<std::string> others;
    if (trust_.phones) {
        for (const auto& p : trust_.phones->list()) {
            const bool mine = by_key ? p.by == RememberedPhone::By::key && p.id == sealed_->device_id
                                     : !sealed_ && !returning && p.by == RememberedPhone::By::address &&
                                           p.phone.ip == phone_.ip && named_after(p.phone.device_name, wanted);
            if (!mine) {
                others.push_back(p.phone.device_name);
                continue;
            }
            returning = true;
            own = p.phone.device_name;
        }
    }
    if (trust_.connected) {
        for (const auto& entry : trust_.connected->list()) {
            // A phone that comes back may still be listed from before its link dropped; another
            // phone at its address with its name is unlikely.
            if (returning && entry.phone.ip == phone_.ip) continue;
            others.push_back(entry.phone.device_name);
        }
    }
    return distinct_name(wanted, own, others);
}

PairingActions Pairing::on_message(Result<ClientMessage> decoded) {
    // A connection that is closing answers nothing more.
    if (stage_ == PairingStage::declined || stage_ == PairingStage::ended) return {};
    if (!decoded) return reply(error_reply("Invalid message: " + decoded.error().message));
    auto& message = *decoded;
    const auto* hello = std::get_if<ClientMessage::Hello>(&message.kind);
    switch (stage_) {
    case PairingStage::paired:
        // Later hellos are answered at once, as the first one was.
        if (hello) return reply(connected_reply(server_name_));
        // Modifiers on a button are the page's own; a phone app's button means what it always did.
        if (auto* button = std::get_if<ClientMessage::MouseButton>(&message.kind); button && !sealed_) {
            button->modifiers.clear();
        }
        return queue(std::move(message));
    case PairingStage::waiting_for_user:
        if (hello) return {};  // the user has been asked already
        return reply(error_reply("Connect first"));
    case PairingStage::waiting_for_hello: {
        if (!hello) return reply(error_reply("Connect first"));
        phone_.device_name = name_for(hello->device_name);
        if (sealed_) {
            switch (sealed_->proven) {
            case PageCredential::Proven::pairing_secret:
                return let_in();
            case PageCredential::Proven::device_key:
                return let_in(Remember{Remember::What::seen_by_key, phone_, sealed_->device_id, {}});
            case PageCredential::Proven::nothing:
                return ask_user();
            }
        }
        // Whatever a plain hello claims to hold, it is only a phone of the app.
        if (trust_.phones && trust_.phones->knows_address(phone_)) {
            return let_in(Remember{Remember::What::seen_by_address, phone_, {}, {}});
        }
        return ask_user();
    }
    case PairingStage::declined:
    case PairingStage::ended:
        break;
    }
    return {};
}

PairingActions Pairing::on_verdict(Verdict verdict) {
    if (stage_ != PairingStage::waiting_for_user || verdict == Verdict::pending) return {};
    if (verdict == Verdict::allowed) return let_in();
    stage_ = PairingStage::declined;
    auto actions = reply(error_reply("Connection declined"));
    actions.close = true;
    return actions;
}

PairingActions Pairing::on_disconnect() {
    if (stage_ != PairingStage::paired) return {};
    stage_ = PairingStage::declined;
    auto actions = reply(error_reply("Disconnected on the computer"));
    actions.close = true;
    return actions;
}

PairingActions Pairing::on_close() {
    PairingActions actions;
    actions.withdraw_question = stage_ == PairingStage::waiting_for_user;
    stage_ = PairingStage::ended;
    return actions;
}

}  // namespace tovarek
