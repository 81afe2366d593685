#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/approvals.h"
#include "core/connected_phones.h"
#include "core/pairing_secret.h"
#include "core/phone_book.h"
#include "protocol/protocol.h"

namespace tovarek {

// How far one connection's phone has come toward controlling this computer.
enum class PairingStage { waiting_for_hello, waiting_for_user, paired, declined, ended };

// What the connection does after one event, in this order: ask the user (or withdraw the
// question), remember the phone, start the input worker, queue a message for it, write one
// reply, close.
struct PairingActions {
    std::optional<Phone> ask_user;  // then report the answer through on_verdict
    bool offer_remember = false;    // with ask_user: the phone holds no key, it may be remembered by address
    bool withdraw_question = false;
    std::optional<Remember> remember;    // for the phone book, which writes its file elsewhere
    bool start_worker = false;           // the phone was let in: its input will follow
    std::optional<ClientMessage> queue;  // input for the worker; a hello is answered here, never queued
    std::optional<std::string> reply;    // one text frame, written as it is (sealed for a page)
    bool close = false;                  // the closing handshake, after the reply
};

// What lets a phone in without a prompt, and the phones whose names a newcomer's must differ
// from; shared by every connection.
struct Trust {
    std::shared_ptr<PairingSecret> secret;  // the one-time secret of the address on screen
    std::shared_ptr<PhoneBook> phones;      // device keys and phones remembered by address
    std::shared_ptr<const ConnectedPhones> connected{};  // the phones in now
};

// What a page proved while its sealed channel opened (page_channel.h).
struct PageCredential {
    enum class Proven { nothing, pairing_secret, device_key };
    Proven proven = Proven::nothing;
    std::string device_id;  // device_key: the key it holds
    // Otherwise: the device key the channel derived on both ends and a fresh public name for it,
    // remembered if the page is let in. Empty id: none could be made.
    std::string new_device_id;
    std::string new_device_key;  // hexadecimal; never sent
};

// The pairing rules of one connection, without sockets: the phone's decoded frames, the
// user's verdict and the end of the connection go in; what to do comes out.
// A page (on a sealed channel) is let in at its hello when its channel proved the current
// one-time secret or a remembered device key; a page let in other than by its key is given the
// key its channel derived, by name only. A phone of the app (plain frames) is let in when it is
// remembered by address and name, and is never given a key. Anyone else asks the user, and an
// Allow lets in that connection only. Until the phone is let in, input is answered "Connect
// first"; a decline is told to the phone and closes the connection.
class Pairing {
public:
    // peer_address: where the phone connects from; server_name: the name in the connected reply.
    Pairing(std::string peer_address, std::string server_name, Trust trust = {});

    // The page's sealed channel is open; its hello comes next, inside the channel.
    void on_sealed(PageCredential credential);

    PairingActions on_message(Result<ClientMessage> decoded);

    // The answer about the phone asked for; pending changes nothing.
    PairingActions on_verdict(Verdict verdict);

    // The user disconnected the phone in the window.
    PairingActions on_disconnect();

    // The phone's frames have stopped coming.
    PairingActions on_close();

    PairingStage stage() const { return stage_; }

    // The phone as its first hello named it: the name cut for display and storage, and numbered
    // where another phone, remembered or connected, has it already (phone_names.h).
    const Phone& phone() const { return phone_; }

private:
    PairingActions let_in(std::optional<Remember> seen = std::nullopt);
    PairingActions ask_user();
    std::string name_for(std::string_view wanted) const;

    std::string server_name_;
    Trust trust_;
    Phone phone_;
    PairingStage stage_ = PairingStage::waiting_for_hello;
    std::optional<PageCredential> sealed_;
};

}  // namespace tovarek
