// What lets a phone in without a prompt: the one-time secret, the credential a page's sealed
// channel proved, phones remembered by address; and what never does (a plain hello's claims).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/crypto.h"
#include "core/pairing_secret.h"
#include "core/phone_book.h"
#include "link/pairing.h"
#include "protocol/protocol.h"

namespace tovarek {
namespace {

TEST(Crypto, HmacSha256MatchesTheStandardsVectors) {
    struct Row {
        std::string key;
        std::string message;
        std::string digest;
    };
    const Row rows[] = {
        // RFC 4231, test cases 1 and 2.
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than the block is hashed first (test case 6).
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    // as_text makes the raw digest a string for to_hex, whose lower-case output is what the
    // expected digests compare against.
    for (const auto& row : rows) EXPECT_EQ(to_hex(as_text(hmac_sha256(row.key, row.message))), row.digest) << row.message;
}

TEST(Crypto, HexAndSecretComparison) {
    // Mixed-case digits are accepted, and the decoded bytes include a zero, which is why the
    // expected string is built with an explicit length of 4.
    EXPECT_EQ(from_hex("00ff7Fa0"), std::optional<std::string>(std::string("\x00\xff\x7f\xa0", 4)));
    // An odd length, a non-hex character or a leading space each give nullopt rather than a
    // partial result.
    for (const char* bad : {"0", "0g", "zz", " 0"}) EXPECT_EQ(from_hex(bad), std::nullopt) << bad;
    EXPECT_EQ(from_hex(""), std::optional<std::string>(""));

    // Each random byte becomes two hex digits, so 16 bytes give 32 characters; value() throws if
    // no random text was produced.
    const std::string a = random_hex(16).value();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, random_hex(16).value());
    EXPECT_TRUE(same_secret(a, a));
    EXPECT_FALSE(same_secret(a, a.substr(1)));
    // Only the last digit is swapped for a different one, so the lengths match and only the
    // content differs.
    EXPECT_FALSE(same_secret(a, std::string(a).replace(31, 1, a[31] == '0' ? "1" : "0")));
    EXPECT_FALSE(same_secret("", "x"));
}

// Secrets are made lazily per shown address, used up on a good redeem, replaced for a new address,
// and refused once ten minutes have passed. The first step shows that redeeming before any address
// is shown makes no secret, because the next step still gets s1.
TEST(PairingSecretRules, OneUseEachOneAddressEachAndTenMinutesAtMost) {
    int made = 0;
    // The clock starts at its zero time point and moves only by each step's later, so the expiry
    // boundary is hit exactly.
    PairingSecret::Clock::time_point now{};
    // The generator numbers secrets in the order they are made, so s3 in a step means exactly
    // three secrets were made by then.
    PairingSecret secret([&] { return "s" + std::to_string(++made); }, [&] { return now; });
    struct Step {
        const char* what;
        std::optional<std::string> address;  // shown in the window, or nothing
        std::optional<std::string> presented;
        bool let_in = false;
        // Empty means the step does not ask, because asking for_address after expiry would itself
        // make the next secret.
        std::string shown_after;
        std::chrono::seconds later{0};  // the clock moves on first
    };
    const Step steps[] = {
        {"nothing shown: no secret lets anyone in", std::nullopt, "s1", false, ""},
        {"the first address gets the first secret", "http://a/", std::nullopt, false, "s1"},
        {"the same address keeps it", "http://a/", std::nullopt, false, "s1"},
        {"a wrong secret is refused and changes nothing", std::nullopt, "s2", false, "s1"},
        {"an empty one too", std::nullopt, "", false, "s1"},
        {"the right one lets in", std::nullopt, "s1", true, "s2"},
        {"and is used up", std::nullopt, "s1", false, "s2"},
        {"a new address, a new secret", "http://b/", std::nullopt, false, "s3"},
        {"the old address's secret is gone", std::nullopt, "s2", false, "s3"},
        {"still good just before ten minutes", std::nullopt, std::nullopt, false, "s3", std::chrono::seconds(599)},
        {"expired at ten minutes: refused", std::nullopt, "s3", false, "", std::chrono::seconds(1)},
        {"and a new one is shown", std::nullopt, std::nullopt, false, "s4"},
        {"which lets in", std::nullopt, "s4", true, "s5"},
    };
    std::string shown_address;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The clock moves before the step acts: s3 is made at zero, holds at 599 seconds and is
        // refused at 600, so a secret lives under ten minutes.
        now += step.later;
        // The assignment keeps the last shown address, so later checks ask for that same address
        // and do not count as a new one.
        if (step.address) secret.for_address(shown_address = *step.address);
        if (step.presented) {
            EXPECT_EQ(secret.redeem(*step.presented), step.let_in);
        }
        if (!step.shown_after.empty()) {
            EXPECT_EQ(secret.for_address(shown_address), step.shown_after);
        }
    }
    // The secret is appended as a "#p=" fragment after the address.
    EXPECT_EQ(address_with_secret("http://10.0.0.2:38475/", "ab12"), "http://10.0.0.2:38475/#p=ab12");
}

TEST(HelloMembers, ThePagesMembersAreReadAndOthersKeepTheirOldMeaning) {
    struct Row {
        const char* text;
        std::optional<std::string> secret, id, proof;
        bool keeps_key;
    };
    const Row rows[] = {
        {R"({"type":"hello","device_name":"P"})", {}, {}, {}, false},
        {R"(["hello","P"])", {}, {}, {}, false},
        {R"({"type":"hello","device_name":"P","pairing_secret":"s","keeps_key":true})", "s", {}, {}, true},
        {R"({"device_id":"i","proof":"f","type":"hello","deviceName":"P","keeps_key":false})", {}, "i", "f", false},
        // Members of other JSON types count as absent, as unknown members always did.
        {R"({"type":"hello","device_name":"P","pairing_secret":5,"device_id":null,"proof":[1],"keeps_key":"yes"})",
         {}, {}, {}, false},
        // Given twice, a member is not trusted either way.
        {R"({"type":"hello","device_name":"P","pairing_secret":"a","pairing_secret":"b","keeps_key":true,"keeps_key":true})",
         {}, {}, {}, false},
        {R"({"type":"hello","device_name":"P","proof":"\u0041"})", {}, {}, "A", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto decoded = parse_client_message(row.text);
        // ASSERT stops the row on a parse failure, so std::get is never reached on an error;
        // std::get would throw if the kind were not Hello.
        ASSERT_TRUE(decoded) << decoded.error().message;
        const auto& hello = std::get<ClientMessage::Hello>(decoded->kind);
        EXPECT_EQ(hello.device_name, "P");
        EXPECT_EQ(hello.pairing_secret, row.secret);
        EXPECT_EQ(hello.device_id, row.id);
        EXPECT_EQ(hello.proof, row.proof);
        // The duplicated-member row shows keeps_key false even though both copies say true.
        EXPECT_EQ(hello.keeps_key, row.keeps_key);
    }
    // Other kinds ignore the members, as before.
    EXPECT_TRUE(parse_client_message(R"({"type":"zoom","delta":1,"proof":"x","pairing_secret":3})"));
    // Only the key's public name is ever sent, and only inside the page's channel.
    EXPECT_EQ(connected_reply_with_device_id("Mac", "id1"), R"({"deviceId":"id1","serverName":"Mac","type":"connected"})");
}

// The actions of one event; a new device key shown as "key <id>", what is remembered by its kind.
std::string describe(const PairingActions& actions) {
    // Parts are joined with " | ", and an event with no actions is shown as "-".
    std::string out;
    const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " | ") + part; };
    if (actions.ask_user) add(std::string("ask") + (actions.offer_remember ? " offering to remember" : ""));
    if (actions.remember) {
        // The kind is indexed by the enum's integer value, so this array must follow the enum's
        // order. An empty id leaves a trailing space, as in "seen by address  | start worker".
        const char* kinds[] = {"remember key", "seen by key", "seen by address"};
        add(std::string(kinds[static_cast<int>(actions.remember->what)]) + " " + actions.remember->id);
    }
    if (actions.start_worker) add("start worker");
    if (actions.reply) {
        // Any reply carrying a deviceKey member or the test key text "k3y" shows as KEY SENT, so a
        // leaked key fails whichever row expected something else.
        if (actions.reply->find("deviceKey") != std::string::npos || actions.reply->find("k3y") != std::string::npos) {
            add("KEY SENT");
        } else if (actions.reply->find("deviceId") != std::string::npos) {
            add("connected naming the key");
        } else if (actions.reply->find("\"connected\"") != std::string::npos) {
            add("connected");
        } else {
            add("reply " + *actions.reply);
        }
    }
    if (actions.close) add("close");
    return out.empty() ? "-" : out;
}

// Each row seals an optional page credential, sends one hello and, if a verdict is given, answers
// the prompt, comparing the described actions at both points.
TEST(PairingRules, WhatEachCredentialEarns) {
    using Proven = PageCredential::Proven;
    struct Row {
        const char* name;
        std::optional<PageCredential> sealed;  // a page's channel, or nothing for the phone app
        std::string hello;
        std::string first;                     // what the hello leads to
        std::optional<Verdict> verdict;        // then the user's answer, if asked
        std::string then;
    };
    // A page that proved the secret has no old id but gets the new id "1d" and key its channel
    // derived.
    const PageCredential by_secret{Proven::pairing_secret, {}, "1d", "k3y"};
    const PageCredential by_key{Proven::device_key, "0ld", {}, {}};
    // Even a page that proved nothing carries a derived id and key, which it earns only through
    // the user's Allow.
    const PageCredential nothing{Proven::nothing, {}, "2d", "k3y"};
    const std::string app = R"({"type":"hello","device_name":"Known app"})";
    const std::string page = R"({"type":"hello","device_name":"Pad"})";
    const Row rows[] = {
        {"the QR secret lets the page in and names the key its channel derived", by_secret, page,
         "remember key 1d | start worker | connected naming the key"},
        {"a proven device key lets in with no new key", by_key, page, "seen by key 0ld | start worker | connected"},
        {"a page that proved nothing is asked, with no offer to remember by address", nothing, page, "ask"},
        {"its Allow gives it the key its channel derived", nothing, page, "ask", Verdict::allowed,
         "remember key 2d | start worker | connected naming the key"},
        {"its Decline gives nothing", nothing, page, "ask", Verdict::declined,
         R"(reply {"message":"Connection declined","type":"error"} | close)"},
        {"a page's hello copying a remembered app's name earns nothing from it", nothing, app, "ask"},
        {"the phone app remembered by address and name is let in, never with a key", std::nullopt, app,
         "seen by address  | start worker | connected"},
        {"the same address under another name is asked", std::nullopt, R"({"type":"hello","device_name":"Other"})",
         "ask offering to remember"},
        {"a plain hello's secret, key name and proof count for nothing", std::nullopt,
         R"({"type":"hello","device_name":"Pad","keeps_key":true,"pairing_secret":"$S","device_id":"0ld","proof":"00"})",
         "ask offering to remember"},
        {"the phone app's Allow is for this connection, with no key", std::nullopt,
         R"({"type":"hello","device_name":"Pad","keeps_key":true})", "ask offering to remember", Verdict::allowed,
         "start worker | connected"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with a new book holding one phone at the same address the Pairing
        // serves, so the phone-app rows can match by address and name.
        auto phones = std::make_shared<PhoneBook>();
        phones->remember_address(Phone{"10.0.0.7", "Known app"});
        auto secret = std::make_shared<PairingSecret>([] { return std::string("secret"); });
        std::string hello = row.hello;
        // $S is replaced by the live secret for address "a", so the plain hello carries a
        // redeemable secret and is still only asked.
        if (const auto at = hello.find("$S"); at != std::string::npos) hello.replace(at, 2, secret->for_address("a"));
        Pairing pairing("10.0.0.7", "Studio", Trust{secret, phones});
        // The channel's credential is given before the hello, as a page's sealed channel is proven
        // before its first message.
        if (row.sealed) pairing.on_sealed(*row.sealed);
        EXPECT_EQ(describe(pairing.on_message(parse_client_message(hello))), row.first);
        if (row.verdict) EXPECT_EQ(describe(pairing.on_verdict(*row.verdict)), row.then);
        // The pairing rules only say what to remember: the list is changed by the connection.
        EXPECT_EQ(phones->list().size(), 1u);
    }
}

// An empty Trust is enough here, since the sealed credential alone decides the first hello.
TEST(PairingRules, NamesAreCutAndALaterHelloEarnsNoSecondKey) {
    Pairing pairing("10.0.0.9", "Studio", Trust{});
    pairing.on_sealed(PageCredential{PageCredential::Proven::pairing_secret, {}, "1d", "k3y"});
    const std::string long_name(300, 'x');
    const auto first = pairing.on_message(parse_client_message(R"({"type":"hello","device_name":")" + long_name + "\"}"));
    EXPECT_EQ(describe(first), "remember key 1d | start worker | connected naming the key");
    // A 300-character name is cut to 64 both in what to remember and in the pairing's own phone.
    EXPECT_EQ(first.remember->phone.device_name, std::string(64, 'x'));
    EXPECT_EQ(pairing.phone().device_name, std::string(64, 'x'));
    // A second hello on an admitted connection only gets "connected": no new key, no second
    // worker.
    EXPECT_EQ(describe(pairing.on_message(parse_client_message(R"({"type":"hello","device_name":"Pad"})"))), "connected");
    EXPECT_EQ(describe(pairing.on_disconnect()),
              R"(reply {"message":"Disconnected on the computer","type":"error"} | close)");
}

}  // namespace
}  // namespace tovarek
