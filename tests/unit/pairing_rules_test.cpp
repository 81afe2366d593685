// The pairing rules of one connection, event by event, without sockets: hellos, the user's
// answer, leaving, and what each credential a page's sealed channel proved earns.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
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

// One thing that can happen to a connection: a text frame, the user's answer to the prompt, or the
// socket closing; only the field that matches kind is read.
struct Event {
    enum class Kind { frame, verdict, close } kind;
    std::string frame;
    Verdict verdict = Verdict::pending;
};

// Builders that keep the rows short; a verdict event leaves frame empty, and close_event carries
// neither.
Event frame(std::string text) { return {Event::Kind::frame, std::move(text)}; }
Event verdict(Verdict v) { return {Event::Kind::verdict, {}, v}; }
const Event close_event{Event::Kind::close, {}};

const std::string hello = R"({"type":"hello","device_name":"Galaxy"})";
const std::string click = R"({"type":"mouse_button","button":"left","action":"click"})";

// Replies as describe renders them. Studio Mac is the server name every Pairing in the first test
// is built with.
const std::string connected = R"(reply {"serverName":"Studio Mac","type":"connected"})";
const std::string connect_first = R"(reply {"message":"Connect first","type":"error"})";
const std::string declined = R"(reply {"message":"Connection declined","type":"error"})";
// The app's hello: the user may let it in and have it remembered by address.
const std::string asked = "ask Galaxy at 10.0.0.7 offering to remember";

// The actions of one event on one line, in the order the connection carries them out. What is
// remembered shows by its kind and id; a reply that would carry a device key shows as "KEY SENT",
// which no row may expect, since keys never travel.
std::string describe(const PairingActions& actions) {
    std::vector<std::string> parts;
    // The question comes first and names the shown device name and the address the Pairing was
    // built with.
    if (actions.ask_user) {
        parts.push_back("ask " + actions.ask_user->device_name + " at " + actions.ask_user->ip +
                        (actions.offer_remember ? " offering to remember" : ""));
    }
    if (actions.withdraw_question) parts.push_back("withdraw");
    if (actions.remember) {
        // Indexed by the underlying value of Remember::What, so this list must follow that enum's
        // declaration order.
        const char* kinds[] = {"remember key", "seen by key", "seen by address"};
        std::string part = kinds[static_cast<int>(actions.remember->what)];
        // An empty id, as for a phone seen by address, leaves just the kind.
        if (!actions.remember->id.empty()) part += " " + actions.remember->id;
        parts.push_back(part);
    }
    if (actions.start_worker) parts.push_back("start worker");
    if (actions.queue) {
        // A queued hello is told apart from queued input by the message's variant alternative; no
        // row expects a hello to be queued.
        const auto* hello = std::get_if<ClientMessage::Hello>(&actions.queue->kind);
        parts.push_back(hello ? "queue hello " + hello->device_name : "queue input");
    }
    if (actions.reply) {
        // k3y is the key the test credentials carry, so finding it or a deviceKey member anywhere
        // in a reply marks a leak that no expected string contains.
        if (actions.reply->find("deviceKey") != std::string::npos || actions.reply->find("k3y") != std::string::npos) {
            parts.push_back("KEY SENT");
        } else if (actions.reply->find("deviceId") != std::string::npos) {
            parts.push_back("connected naming the key");
        } else {
            parts.push_back("reply " + *actions.reply);
        }
    }
    if (actions.close) parts.push_back("close");
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " | ") + part;
    // A dash stands for an event that led to no action at all.
    return out.empty() ? "-" : out;
}

// Frames go through the real client message parser first, so a frame that fails to decode reaches
// on_message as a parse failure and the pairing writes the error reply itself.
PairingActions feed(Pairing& pairing, const Event& event) {
    switch (event.kind) {
    case Event::Kind::frame: return pairing.on_message(parse_client_message(event.frame));
    case Event::Kind::verdict: return pairing.on_verdict(event.verdict);
    case Event::Kind::close: return pairing.on_close();
    }
    // Reached only for a kind outside the enum; it keeps the function from ending without a value.
    return {};
}

struct Row {
    const char* name;
    std::vector<std::pair<Event, std::string>> steps;  // each event and what it leads to
    // Checked once, after every step of the row has run.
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
    // Each row starts from a fresh Pairing built from the address and server name alone, so no
    // row's events carry over into another.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pairing pairing("10.0.0.7", "Studio Mac");
        for (const auto& [event, expected] : row.steps) {
            // On a mismatch the frame text is printed; it is empty for verdict and close events.
            EXPECT_EQ(describe(feed(pairing, event)), expected) << (event.kind == Event::Kind::frame ? event.frame : "");
        }
        EXPECT_EQ(pairing.stage(), row.stage_after);
    }
}

TEST(PairingRules, WhatEachCredentialEarns) {
    using Proven = PageCredential::Proven;
    struct Row {
        const char* name;
        std::optional<PageCredential> sealed;  // a page's channel, or nothing for the phone app
        std::string hello;
        std::string first;                     // what the hello leads to
        std::optional<Verdict> verdict{};      // then the user's answer, if asked
        std::string then{};
    };
    // The second field is the key id a proven key matched, the third the id remembered for a new
    // key, and the fourth the key that describe watches for in replies.
    const PageCredential by_secret{Proven::pairing_secret, {}, "1d", "k3y"};
    const PageCredential by_key{Proven::device_key, "0ld", {}, {}};
    const PageCredential nothing{Proven::nothing, {}, "2d", "k3y"};
    const std::string app = R"({"type":"hello","device_name":"Known app"})";
    const std::string page = R"({"type":"hello","device_name":"Pad"})";
    // These Pairings are built with the server name Studio, unlike the Studio Mac of the first
    // test.
    const std::string studio_connected = R"(reply {"serverName":"Studio","type":"connected"})";
    const Row rows[] = {
        {"the QR secret lets the page in and names the key its channel derived", by_secret, page,
         "remember key 1d | start worker | connected naming the key"},
        {"a proven device key lets in with no new key", by_key, page, "seen by key 0ld | start worker | " + studio_connected},
        {"a page that proved nothing is asked, with no offer to remember by address", nothing, page, "ask Pad at 10.0.0.7"},
        {"its Allow gives it the key its channel derived", nothing, page, "ask Pad at 10.0.0.7", Verdict::allowed,
         "remember key 2d | start worker | connected naming the key"},
        {"its Decline gives nothing", nothing, page, "ask Pad at 10.0.0.7", Verdict::declined,
         R"(reply {"message":"Connection declined","type":"error"} | close)"},
        {"a page's hello copying a remembered app's name earns nothing from it, and is told apart by a number",
         nothing, app, "ask Known app 2 at 10.0.0.7"},
        {"the phone app remembered by address and name is let in, never with a key", std::nullopt, app,
         "seen by address | start worker | " + studio_connected},
        {"the same address under another name is asked", std::nullopt, R"({"type":"hello","device_name":"Other"})",
         "ask Other at 10.0.0.7 offering to remember"},
        {"a plain hello's secret, key name and proof count for nothing", std::nullopt,
         R"({"type":"hello","device_name":"Pad","keeps_key":true,"pairing_secret":"$S","device_id":"0ld","proof":"00"})",
         "ask Pad at 10.0.0.7 offering to remember"},
        {"the phone app's Allow is for this connection, with no key", std::nullopt,
         R"({"type":"hello","device_name":"Pad","keeps_key":true})", "ask Pad at 10.0.0.7 offering to remember",
         Verdict::allowed, "start worker | " + studio_connected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto phones = std::make_shared<PhoneBook>();
        phones->remember_address(Phone{"10.0.0.7", "Known app"});
        auto secret = std::make_shared<PairingSecret>([] { return std::string("secret"); });
        std::string hello = row.hello;
        // $S becomes a secret really issued for address a, so the row shows that even a valid
        // secret inside a plain hello earns nothing.
        if (const auto at = hello.find("$S"); at != std::string::npos) hello.replace(at, 2, secret->for_address("a"));
        Pairing pairing("10.0.0.7", "Studio", Trust{secret, phones});
        // The credential is handed over before the hello, the order every test here uses.
        if (row.sealed) pairing.on_sealed(*row.sealed);
        EXPECT_EQ(describe(pairing.on_message(parse_client_message(hello))), row.first);
        // Rows without a verdict stop after the hello; their then field stays empty and is not
        // checked.
        if (row.verdict) {
            EXPECT_EQ(describe(pairing.on_verdict(*row.verdict)), row.then);
        }
        // The pairing rules only say what to remember: the list is changed by the connection.
        EXPECT_EQ(phones->list().size(), 1u);
    }
}

// With a pairing secret proven, the first hello is let in at once; a 300-character name is cut to
// 64 both in what is remembered and in the phone the pairing reports.
TEST(PairingRules, NamesAreCutAndALaterHelloEarnsNoSecondKey) {
    Pairing pairing("10.0.0.9", "Studio", Trust{});
    pairing.on_sealed(PageCredential{PageCredential::Proven::pairing_secret, {}, "1d", "k3y"});
    const std::string long_name(300, 'x');
    const auto first = pairing.on_message(parse_client_message(R"({"type":"hello","device_name":")" + long_name + "\"}"));
    EXPECT_EQ(describe(first), "remember key 1d | start worker | connected naming the key");
    EXPECT_EQ(first.remember->phone.device_name, std::string(64, 'x'));
    EXPECT_EQ(pairing.phone().device_name, std::string(64, 'x'));
    // Once paired, a second hello only repeats the connected reply: nothing new is remembered and
    // no second worker is started.
    EXPECT_EQ(describe(pairing.on_message(parse_client_message(R"({"type":"hello","device_name":"Pad"})"))),
              R"(reply {"serverName":"Studio","type":"connected"})");
    // on_disconnect tells the phone why with an error reply and then closes.
    EXPECT_EQ(describe(pairing.on_disconnect()),
              R"(reply {"message":"Disconnected on the computer","type":"error"} | close)");
}

// Phones of one model and browser say the same name: each is shown by a name of its own, and a
// phone that comes back keeps the one it had.
TEST(PairingRules, PhonesOfOneNameAreToldApartAndKeepTheirNumbers) {
    // The book holds the bare Pixel 8 (Chrome) name under key a, its number 2 under key b, and
    // Galaxy 2 by address, so numbering must step around all three.
    auto phones = std::make_shared<PhoneBook>();
    phones->remember(Remember{Remember::What::device_key, Phone{"10.0.0.1", "Pixel 8 (Chrome)"}, "a", "00"});
    phones->remember(Remember{Remember::What::device_key, Phone{"10.0.0.2", "Pixel 8 (Chrome) 2"}, "b", "00"});
    phones->remember_address(Phone{"10.0.0.5", "Galaxy 2"});
    // Phones now linked are a second source of taken names; the list stays empty until the last
    // part of the test.
    auto connected = std::make_shared<ConnectedPhones>();
    const std::string pixel = R"j({"type":"hello","device_name":"Pixel 8 (Chrome)"})j";
    const auto by_key = [](std::string id) {
        return PageCredential{PageCredential::Proven::device_key, std::move(id), {}, {}};
    };
    const PageCredential by_secret{PageCredential::Proven::pairing_secret, {}, "n", "k"};
    struct Row {
        const char* name;
        std::string ip;
        std::optional<PageCredential> sealed;
        std::string hello;
        std::string shown;
    };
    const Row rows[] = {
        {"the first of its name keeps it", "10.0.0.1", by_key("a"), pixel, "Pixel 8 (Chrome)"},
        {"the second comes back as the second", "10.0.0.2", by_key("b"), pixel, "Pixel 8 (Chrome) 2"},
        {"a new one gets the first free number", "10.0.0.3", by_secret, pixel, "Pixel 8 (Chrome) 3"},
        {"a new name is left as it is", "10.0.0.3", by_secret, R"({"type":"hello","device_name":"Pixel 9"})",
         "Pixel 9"},
        {"an app phone remembered with its number keeps it", "10.0.0.5", std::nullopt,
         R"({"type":"hello","device_name":"Galaxy"})", "Galaxy 2"},
        {"another app phone of that name takes the name itself", "10.0.0.6", std::nullopt,
         R"({"type":"hello","device_name":"Galaxy"})", "Galaxy"},
        {"a number the phone asks for itself counts as taken", "10.0.0.6", std::nullopt,
         R"({"type":"hello","device_name":"Galaxy 2"})", "Galaxy 2 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Pairing pairing(row.ip, "Studio", Trust{nullptr, phones, connected});
        if (row.sealed) pairing.on_sealed(*row.sealed);
        const auto actions = pairing.on_message(parse_client_message(row.hello));
        EXPECT_EQ(pairing.phone().device_name, row.shown);
        // Rows that lead to a prompt also check that the prompt shows the numbered name.
        if (actions.ask_user) {
            EXPECT_EQ(actions.ask_user->device_name, row.shown);
        }
    }
    // The app phone remembered as "Galaxy 2" is still let in without a prompt.
    Pairing galaxy("10.0.0.5", "Studio", Trust{nullptr, phones, connected});
    // The hello says Galaxy while the entry says Galaxy 2, and the address still matches without a
    // prompt.
    EXPECT_EQ(describe(galaxy.on_message(parse_client_message(R"({"type":"hello","device_name":"Galaxy"})"))),
              R"(seen by address | start worker | reply {"serverName":"Studio","type":"connected"})");

    // Connected phones count too; one that comes back while its old link is still listed does
    // not count against itself.
    const auto first = connected->add(Phone{"10.0.0.3", "Pixel 8 (Chrome) 3"}, [] {});
    const auto stale = connected->add(Phone{"10.0.0.2", "Pixel 8 (Chrome) 2"}, [] {});
    Pairing newcomer("10.0.0.4", "Studio", Trust{nullptr, phones, connected});
    newcomer.on_sealed(by_secret);
    newcomer.on_message(parse_client_message(pixel));
    EXPECT_EQ(newcomer.phone().device_name, "Pixel 8 (Chrome) 4");
    Pairing back("10.0.0.2", "Studio", Trust{nullptr, phones, connected});
    back.on_sealed(by_key("b"));
    back.on_message(parse_client_message(pixel));
    EXPECT_EQ(back.phone().device_name, "Pixel 8 (Chrome) 2");
    // The handles returned by add take the entries off the shared list again.
    connected->remove(first);
    connected->remove(stale);
}

// A button's modifiers are the page's alone: the phone app's button message is performed as it
// always was, whatever members it carries.
TEST(PairingRules, OnlyAPagesButtonsCarryModifiers) {
    const std::string ctrl_click =
        R"({"type":"mouse_button","button":"left","action":"click","modifiers":["ctrl"]})";
    // The same ctrl click is sent once as the phone app, let in by the user's Allow, and once as a
    // page, let in by its proven secret.
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "page" : "app");
        Pairing pairing("10.0.0.7", "Studio", Trust{});
        if (sealed) pairing.on_sealed(PageCredential{PageCredential::Proven::pairing_secret, {}, "1d", "k3y"});
        const auto let_in = pairing.on_message(parse_client_message(hello));
        if (!sealed) pairing.on_verdict(Verdict::allowed);
        // Both routes must reach paired before the click, or the click would be refused instead of
        // queued; describe(let_in) explains a failure.
        EXPECT_EQ(pairing.stage(), PairingStage::paired) << describe(let_in);
        const auto actions = pairing.on_message(parse_client_message(ctrl_click));
        ASSERT_TRUE(actions.queue);
        const auto& button = std::get<ClientMessage::MouseButton>(actions.queue->kind);
        // Only the sealed page keeps its modifiers; for the app they come out empty.
        EXPECT_EQ(button.modifiers, sealed ? std::vector<std::string>{"ctrl"} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tovarek
