#include "link/pairing.h"

#include <utility>
#include <variant>

#include "core/crypto.h"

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

std::string device_proof(std::string_view key_hex, std::string_view nonce) {
    const auto key = from_hex(key_hex);
    return key ? hmac_sha256_hex(*key, nonce) : std::string();
}

Pairing::Pairing(std::string peer_address, std::string server_name, Trust trust, std::string nonce)
    : server_name_(std::move(server_name)), trust_(std::move(trust)), nonce_(std::move(nonce)) {
    phone_.ip = std::move(peer_address);
}

PairingActions Pairing::let_in() {
    stage_ = PairingStage::paired;
    PairingActions actions;
    actions.start_worker = true;
    if (keeps_key_ && !proven_key_id_ && trust_.phones) {
        const auto issued = trust_.phones->issue_key(phone_);
        proven_key_id_ = issued.id;
        actions.reply = connected_reply_with_key(server_name_, issued.id, issued.key);
    } else {
        actions.reply = connected_reply(server_name_);
    }
    return actions;
}

PairingActions Pairing::ask_user() {
    stage_ = PairingStage::waiting_for_user;
    PairingActions actions;
    actions.ask_user = phone_;
    actions.offer_remember = !keeps_key_;
    return actions;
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
        return queue(std::move(message));
    case PairingStage::waiting_for_user:
        if (hello) return {};  // the user has been asked already
        return reply(error_reply("Connect first"));
    case PairingStage::proving_key: {
        if (!hello) return reply(error_reply("Connect first"));
        phone_.device_name = hello->device_name;
        // One answer per challenge: a wrong proof asks the user, never a second try.
        const auto key = trust_.phones ? trust_.phones->key_of(challenged_id_) : std::nullopt;
        const bool proven = key && hello->device_id == challenged_id_ && hello->proof &&
                            same_secret(*hello->proof, device_proof(*key, nonce_));
        nonce_.clear();
        if (!proven) return ask_user();
        proven_key_id_ = challenged_id_;
        trust_.phones->seen_by_key(challenged_id_, phone_);
        return let_in();
    }
    case PairingStage::waiting_for_hello: {
        if (!hello) return reply(error_reply("Connect first"));
        phone_.device_name = hello->device_name;
        keeps_key_ = hello->keeps_key;
        if (hello->pairing_secret && trust_.secret && trust_.secret->redeem(*hello->pairing_secret)) return let_in();
        if (hello->device_id && !nonce_.empty() && trust_.phones && trust_.phones->key_of(*hello->device_id)) {
            stage_ = PairingStage::proving_key;
            challenged_id_ = *hello->device_id;
            return reply(challenge_reply(nonce_));
        }
        if (!keeps_key_ && trust_.phones && trust_.phones->knows_address(phone_)) return let_in();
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
