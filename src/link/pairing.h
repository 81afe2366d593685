#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/approvals.h"
#include "core/pairing_secret.h"
#include "core/phone_book.h"
#include "protocol/protocol.h"

namespace tovarek {

// How far one connection's phone has come toward controlling this computer.
enum class PairingStage { waiting_for_hello, proving_key, waiting_for_user, paired, declined, ended };

// What the connection does after one event, in this order: ask the user (or withdraw the
// question), start the input worker, queue a message for it, write one reply, close.
struct PairingActions {
    std::optional<Phone> ask_user;  // then report the answer through on_verdict
    bool offer_remember = false;    // with ask_user: the phone holds no key, it may be remembered by address
    bool withdraw_question = false;
    bool start_worker = false;           // the phone was let in: its input will follow
    std::optional<ClientMessage> queue;  // input for the worker; a hello is answered here, never queued
    std::optional<std::string> reply;    // one text frame, written as it is
    bool close = false;                  // the closing handshake, after the reply
};

// What lets a phone in without a prompt, shared by every connection.
struct Trust {
    std::shared_ptr<PairingSecret> secret;  // the one-time secret of the address on screen
    std::shared_ptr<PhoneBook> phones;      // device keys and phones remembered by address
};

// The proof that a phone holds key (hexadecimal): HMAC-SHA-256 keyed with the key's bytes over
// the nonce's text, in lower-case hexadecimal.
std::string device_proof(std::string_view key_hex, std::string_view nonce);

// The pairing rules of one connection, without sockets: the phone's decoded frames, the
// user's verdict and the end of the connection go in; what to do comes out.
// A phone is let in at its first hello when it presents the current one-time secret, or when
// it is remembered by address and name; a phone that names a remembered device key is sent a
// challenge and let in when its next hello carries the HMAC of the challenge's nonce. Any
// other phone, and any failed proof or wrong secret, asks the user. Until the phone is let in,
// input is answered "Connect first"; a decline is told to the phone and closes the connection.
// A phone that keeps keys (the touchpad page) is given a new device key when it is let in
// other than by its key.
class Pairing {
public:
    // peer_address: where the phone connects from; server_name: the name in the connected
    // reply; nonce: this connection's challenge, fresh and unpredictable, used at most once.
    Pairing(std::string peer_address, std::string server_name, Trust trust = {}, std::string nonce = {});

    PairingActions on_message(Result<ClientMessage> decoded);

    // The answer about the phone asked for; pending changes nothing.
    PairingActions on_verdict(Verdict verdict);

    // The user disconnected the phone in the window.
    PairingActions on_disconnect();

    // The phone's frames have stopped coming.
    PairingActions on_close();

    PairingStage stage() const { return stage_; }

    // The phone as its latest hello named it.
    const Phone& phone() const { return phone_; }

private:
    PairingActions let_in();
    PairingActions ask_user();

    std::string server_name_;
    Trust trust_;
    std::string nonce_;
    Phone phone_;
    PairingStage stage_ = PairingStage::waiting_for_hello;
    bool keeps_key_ = false;
    std::optional<std::string> proven_key_id_;  // let in by this key: no new key needed
    std::string challenged_id_;
};

}  // namespace tovarek
