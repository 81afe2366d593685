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

PairingActions queue(ClientMessage message) {
    PairingActions actions;
    actions.queue = std::move(message);
    return actions;
}

}  // namespace

Pairing::Pairing(std::string peer_address, std::string server_name)
    : peer_address_(std::move(peer_address)), server_name_(std::move(server_name)) {}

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
    case PairingStage::waiting_for_hello: {
        if (!hello) return reply(error_reply("Connect first"));
        stage_ = PairingStage::waiting_for_user;
        PairingActions actions;
        actions.ask_user = Phone{peer_address_, hello->device_name};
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
    if (verdict == Verdict::allowed) {
        stage_ = PairingStage::paired;
        auto actions = reply(connected_reply(server_name_));
        actions.start_worker = true;
        return actions;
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
    return actions;
}

}  // namespace tovarek
