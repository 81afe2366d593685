// The pairing rules of one connection, event by event, without sockets.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "link/pairing.h"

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

// The actions of one event on one line, in the order the connection carries them out.
std::string describe(const PairingActions& actions) {
    std::vector<std::string> parts;
    if (actions.ask_user) parts.push_back("ask " + actions.ask_user->device_name + " at " + actions.ask_user->ip);
    if (actions.withdraw_question) parts.push_back("withdraw");
    if (actions.start_worker) parts.push_back("start worker");
    if (actions.queue) {
        const auto* hello = std::get_if<ClientMessage::Hello>(&actions.queue->kind);
        parts.push_back(hello ? "queue hello " + hello->device_name : "queue input");
    }
    if (actions.reply) parts.push_back("reply " + *actions.reply);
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
          {frame(hello), "ask Galaxy at 10.0.0.7"},
          {frame("[]"), R"(reply {"message":"Invalid message: missing field `type` at line 1 column 2","type":"error"})"}},
         PairingStage::waiting_for_user},
        {"the first hello asks the user; while asked, hellos are silent and input is refused",
         {{frame(hello), "ask Galaxy at 10.0.0.7"},
          {frame(hello), "-"},
          {frame(click), connect_first},
          {verdict(Verdict::pending), "-"}},
         PairingStage::waiting_for_user},
        {"allowed: the worker starts before the connected reply, then input flows; hellos are answered, never queued",
         {{frame(hello), "ask Galaxy at 10.0.0.7"},
          {verdict(Verdict::allowed), "start worker | " + connected},
          {frame(click), "queue input"},
          {frame(R"({"type":"hello","device_name":"Galaxy"})"), connected},
          {verdict(Verdict::declined), "-"}},
         PairingStage::paired},
        {"declined: told and closed, and nothing more is answered",
         {{frame(hello), "ask Galaxy at 10.0.0.7"},
          {verdict(Verdict::declined), declined + " | close"},
          {frame(click), "-"},
          {frame("{"), "-"},
          {frame(hello), "-"},
          {verdict(Verdict::allowed), "-"}},
         PairingStage::declined},
        {"leaving while asked withdraws the question",
         {{frame(hello), "ask Galaxy at 10.0.0.7"}, {close_event, "withdraw"}, {verdict(Verdict::allowed), "-"}},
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

}  // namespace
}  // namespace tovarek
