#pragma once

#include <optional>
#include <string>

#include "core/approvals.h"
#include "protocol/protocol.h"

namespace tovarek {

// How far one connection's phone has come toward controlling this computer.
enum class PairingStage { waiting_for_hello, waiting_for_user, paired, declined, ended };

// What the connection does after one event, in this order: ask the user (or withdraw the
// question), start the input worker, queue a message for it, write one reply, close.
struct PairingActions {
    std::optional<Phone> ask_user;  // then report the answer through on_verdict
    bool withdraw_question = false;
    bool start_worker = false;           // the phone was let in: its input will follow
    std::optional<ClientMessage> queue;  // input for the worker; a hello is answered here, never queued
    std::optional<std::string> reply;    // one text frame, written as it is
    bool close = false;                  // the closing handshake, after the reply
};

// The pairing rules of one connection, without sockets: the phone's decoded frames, the
// user's verdict and the end of the connection go in; what to do comes out. A first hello
// asks the user; until the user allows the phone, input is answered "Connect first"; a
// decline is told to the phone and closes the connection.
class Pairing {
public:
    // peer_address: where the phone connects from; server_name: the name in the connected reply.
    Pairing(std::string peer_address, std::string server_name);

    PairingActions on_message(Result<ClientMessage> decoded);

    // The answer about the phone asked for; pending changes nothing.
    PairingActions on_verdict(Verdict verdict);

    // The phone's frames have stopped coming.
    PairingActions on_close();

    PairingStage stage() const { return stage_; }

private:
    std::string peer_address_;
    std::string server_name_;
    PairingStage stage_ = PairingStage::waiting_for_hello;
};

}  // namespace tovarek
