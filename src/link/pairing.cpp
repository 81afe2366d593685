#include "link/pairing.h"

#include <utility>
#include <variant>

namespace tovarek {
namespace {

PairingActions reply(std::string text) {
    PairingActions actions;
    actions.reply = std::move(text);
    return actions;
}

PairingActions queue(ClientMessage message, std::optional<std::string> reply = std::nullopt) {
    PairingActions actions;
    actions.queue = std::move(message);
    actions.reply = std::move(reply);
    return actions;
}

}  // namespace

Pairing::Pairing(std::string peer_address, std::string server_name)
    : peer_address_(std::move(peer_address)), server_name_(std::move(server_name)) {}

PairingActions Pairing::on_message(DecodeResult decoded) {
    // A connection that is closing answers nothing more.
    if (stage_ == PairingStage::declined || stage_ == PairingStage::ended) return {};
    if (const auto* failure = std::get_if<DecodeFailure>(&decoded)) {
        return reply(error_reply("Invalid message: " + failure->description));
    }
    auto& message = std::get<ClientMessage>(decoded);
    const auto* hello = std::get_if<ClientMessage::Hello>(&message.kind);
    switch (stage_) {
    case PairingStage::paired:
        // Later hellos are answered at once, as the first one was.
        if (hello) return queue(std::move(message), connected_reply(server_name_));
        return queue(std::move(message));
    case PairingStage::waiting_for_user:
        if (hello) return {};  // the user has been asked already
        return reply(error_reply("Connect first"));
    case PairingStage::waiting_for_hello: {
        if (!hello) return reply(error_reply("Connect first"));
        stage_ = PairingStage::waiting_for_user;
        PairingActions actions;
        actions.ask_user = Phone{peer_address_, hello->device_name};
        waiting_hello_ = std::move(message);
        return actions;
    }
    case PairingStage::declined:
    case PairingStage::ended:
        break;
    }
    return {};
}

PairingActions Pairing::on_verdict(Verdict verdict) {
    if (stage_ != PairingStage::waiting_for_user || verdict == Verdict::pending) return {};
    auto hello = std::move(*std::exchange(waiting_hello_, std::nullopt));
    if (verdict == Verdict::allowed) {
        stage_ = PairingStage::paired;
        return queue(std::move(hello), connected_reply(server_name_));
    }
    stage_ = PairingStage::declined;
    auto actions = reply(error_reply("Connection declined"));
    actions.close = true;
    return actions;
}

PairingActions Pairing::on_close() {
    PairingActions actions;
    actions.withdraw_question = stage_ == PairingStage::waiting_for_user;
    stage_ = PairingStage::ended;
    waiting_hello_.reset();
    return actions;
}

}  // namespace tovarek
