// The pairing rules of one connection, event by event, without sockets: hellos, the user's
// answer, leaving, and the secrets, keys and proofs that let a phone in without a prompt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/crypto.h"
#include "core/pairing_secret.h"
#include "core/phone_book.h"
#include "link/pairing.h"
#include "protocol/protocol.h"

namespace tovarek {
namespace {

struct Event {
    enum class Kind { frame, verdict, close } kind;
    std::string frame;
    Verdict verdict = Verdict::pending;
};

Event frame(std::string text) { return {Event::Kind::frame, std::move(text)}; }
Event verdict(Verdict v) { return {Event::Kind::verdict, {}, v}; }
const Event close_event{Event::Kind::close, {}};

const std::string hello = R"({"type":"hello","device_name":"Galaxy"})";
const std::string click = R"({"type":"mouse_button","button":"left","action":"click"})";

const std::string connected = R"(reply {"serverName":"Studio Mac","type":"connected"})";
const std::string connect_first = R"(reply {"message":"Connect first","type":"error"})";
const std::string declined = R"(reply {"message":"Connection declined","type":"error"})";
// The app's hello carries no key: the user may let it in and have it remembered by address.
const std::string asked = "ask Galaxy at 10.0.0.7 offering to remember";

// The actions of one event on one line, in the order the connection carries them out; a reply
// that hands out a key is shown as "connected with key", since the key is random.
std::string describe(const PairingActions& actions) {
    std::vector<std::string> parts;
    if (actions.ask_user) {
        parts.push_back("ask " + actions.ask_user->device_name + " at " + actions.ask_user->ip +
                        (actions.offer_remember ? " offering to remember" : ""));
    }
    if (actions.withdraw_question) parts.push_back("withdraw");
    if (actions.start_worker) parts.push_back("start worker");
    if (actions.queue) {
        const auto* hello = std::get_if<ClientMessage::Hello>(&actions.queue->kind);
        parts.push_back(hello ? "queue hello " + hello->device_name : "queue input");
    }
    if (actions.reply) {
        parts.push_back(actions.reply->find("deviceKey") != std::string::npos ? "connected with key"
                                                                              : "reply " + *actions.reply);
    }
    if (actions.close) parts.push_back("close");
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " | ") + part;
    return out.empty() ? "-" : out;
}

PairingActions feed(Pairing& pairing, const Event& event) {
    switch (event.kind) {
    case Event::Kind::frame: return pairing.on_message(parse_client_message(event.frame));
    case Event::Kind::verdict: return pairing.on_verdict(event.verdict);
    case Event::Kind::close: return pairing.on_close();
    }
    return {};
}

struct Row {
    const char* name;
    std::vector<std::pair<Event, std::string>> steps;  // each event and what it leads to
    PairingStage stage_after;
};

TEST(PairingRules, EachEventLeadsToItsActions) {
    const Row rows[] = {
        {"input before a hello is refused",
         {{frame(click), connect_first}, {frame(click), connect_first}},
         PairingStage::waiting_for_hello},
        {"a frame that does not decode is told why, in every stage before closing",
         {{frame("{"), R"(reply {"message":"Invalid message: EOF while parsing an object at line 1 column 1","type":"error"})"},
          {frame(hello), asked},
          {frame("[]"), R"(reply {"message":"Invalid message: missing field `type` at line 1 column 2","type":"error"})"}},
         PairingStage::waiting_for_user},
        {"the first hello asks the user; while asked, hellos are silent and input is refused",
         {{frame(hello), asked},
          {frame(hello), "-"},
          {frame(click), connect_first},
          {verdict(Verdict::pending), "-"}},
         PairingStage::waiting_for_user},
        {"allowed: the worker starts before the connected reply, then input flows; hellos are answered, never queued",
         {{frame(hello), asked},
          {verdict(Verdict::allowed), "start worker | " + connected},
          {frame(click), "queue input"},
          {frame(R"({"type":"hello","device_name":"Galaxy"})"), connected},
          {verdict(Verdict::declined), "-"}},
         PairingStage::paired},
        {"declined: told and closed, and nothing more is answered",
         {{frame(hello), asked},
          {verdict(Verdict::declined), declined + " | close"},
          {frame(click), "-"},
          {frame("{"), "-"},
          {frame(hello), "-"},
          {verdict(Verdict::allowed), "-"}},
         PairingStage::declined},
        {"leaving while asked withdraws the question",
         {{frame(hello), asked}, {close_event, "withdraw"}, {verdict(Verdict::allowed), "-"}},
         PairingStage::ended},
        {"leaving otherwise withdraws nothing",
         {{frame(click), connect_first}, {close_event, "-"}, {frame(hello), "-"}},
         PairingStage::ended},
        {"an answer nobody asked for changes nothing",
         {{verdict(Verdict::allowed), "-"}, {frame(click), connect_first}},
         PairingStage::waiting_for_hello},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pairing pairing("10.0.0.7", "Studio Mac");
        for (const auto& [event, expected] : row.steps) {
            EXPECT_EQ(describe(feed(pairing, event)), expected) << (event.kind == Event::Kind::frame ? event.frame : "");
        }
        EXPECT_EQ(pairing.stage(), row.stage_after);
    }
}

TEST(PairingRules, SecretsKeysAndProofs) {
    const std::string nonce = "4e6f6e6365";
    struct Row {
        const char* name;
        // Frames in order, each with what it leads to. $S: the secret shown now; $I: the key's
        // id; $P: the right proof for this connection's nonce; $Q: a proof for another nonce.
        std::vector<std::pair<std::string, std::string>> steps;
        PairingStage stage_after;
    };
    const std::string challenge = R"(reply {"nonce":")" + nonce + R"(","type":"challenge"})";
    const std::string connected_to_studio = R"(reply {"serverName":"Studio","type":"connected"})";
    const Row rows[] = {
        {"the current secret lets the page in at once and gives it a key",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"pairing_secret":"$S"})", "start worker | connected with key"}},
         PairingStage::paired},
        {"a wrong secret asks the user, never refuses silently",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"pairing_secret":"nope"})", "ask Pad at 10.0.0.7"}},
         PairingStage::waiting_for_user},
        {"a remembered key is challenged, and the right proof lets in without a new key",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$P"})", "start worker | " + connected_to_studio}},
         PairingStage::paired},
        {"a proof made for another nonce (a replay) asks the user",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$Q"})", "ask Pad at 10.0.0.7"}},
         PairingStage::waiting_for_user},
        {"a proof sent before any challenge only earns the challenge",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$Q"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$Q"})", "ask Pad at 10.0.0.7"}},
         PairingStage::waiting_for_user},
        {"the right proof under another key's name asks the user",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"00","proof":"$P"})", "ask Pad at 10.0.0.7"}},
         PairingStage::waiting_for_user},
        {"input while proving is refused",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"zoom","delta":1})", R"(reply {"message":"Connect first","type":"error"})"}},
         PairingStage::proving_key},
        {"a key nobody remembers asks the user",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"ffff"})", "ask Pad at 10.0.0.7"}},
         PairingStage::waiting_for_user},
        {"a phone of the app is asked, with the offer to remember it",
         {{R"({"type":"hello","device_name":"App"})", "ask App at 10.0.0.7 offering to remember"}},
         PairingStage::waiting_for_user},
        {"a phone of the app remembered by address and name is let in, without a key",
         {{R"({"type":"hello","device_name":"Known app"})", "start worker | " + connected_to_studio}},
         PairingStage::paired},
        {"the same address under another name is asked",
         {{R"({"type":"hello","device_name":"Other app"})", "ask Other app at 10.0.0.7 offering to remember"}},
         PairingStage::waiting_for_user},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto phones = std::make_shared<PhoneBook>();
        const auto issued = phones->issue_key(Phone{"10.0.0.9", "Pad"});
        phones->remember_address(Phone{"10.0.0.7", "Known app"});
        int made = 0;
        auto secret = std::make_shared<PairingSecret>([&] { return "secret" + std::to_string(++made); });
        const std::string shown = secret->for_address("http://10.0.0.2:38475/");
        Pairing pairing("10.0.0.7", "Studio", Trust{secret, phones}, nonce);
        for (auto [text, expected] : row.steps) {
            for (const auto& [mark, value] : {std::pair<std::string, std::string>{"$S", shown},
                                              {"$I", issued.id},
                                              {"$P", device_proof(issued.key, nonce)},
                                              {"$Q", device_proof(issued.key, "6f74686572")}}) {
                for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, value);
            }
            EXPECT_EQ(describe(pairing.on_message(parse_client_message(text))), expected) << text;
        }
        EXPECT_EQ(pairing.stage(), row.stage_after);
    }
}

TEST(PairingRules, AKeyIsGivenOnAllowAndUsedOnceProven) {
    auto phones = std::make_shared<PhoneBook>();
    Pairing first("10.0.0.9", "Studio", Trust{std::make_shared<PairingSecret>(), phones}, "n1");
    EXPECT_EQ(describe(first.on_message(parse_client_message(R"({"type":"hello","device_name":"Pad","keeps_key":true})"))),
              "ask Pad at 10.0.0.9");
    const auto allowed = first.on_verdict(Verdict::allowed);
    EXPECT_EQ(describe(allowed), "start worker | connected with key");
    ASSERT_EQ(phones->list().size(), 1u);
    const auto remembered = phones->list().front();
    EXPECT_NE(allowed.reply->find(remembered.id), std::string::npos);
    EXPECT_NE(allowed.reply->find(remembered.key), std::string::npos);
    EXPECT_GE(remembered.key.size(), 32u);  // 128 bits or more
    // Disconnected from the window: told and closed.
    EXPECT_EQ(describe(first.on_disconnect()),
              R"(reply {"message":"Disconnected on the computer","type":"error"} | close)");
}

}  // namespace
}  // namespace tovarek
