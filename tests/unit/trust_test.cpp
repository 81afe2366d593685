// What lets a phone in without a prompt: the one-time secret, device keys and their proofs, the
// hello members that carry them, and the file the keys are kept in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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
    for (const auto& row : rows) EXPECT_EQ(hmac_sha256_hex(row.key, row.message), row.digest) << row.message;
}

TEST(Crypto, HexAndSecretComparison) {
    EXPECT_EQ(from_hex("00ff7Fa0"), std::optional<std::string>(std::string("\x00\xff\x7f\xa0", 4)));
    for (const char* bad : {"0", "0g", "zz", " 0"}) EXPECT_EQ(from_hex(bad), std::nullopt) << bad;
    EXPECT_EQ(from_hex(""), std::optional<std::string>(""));

    const std::string a = random_hex(16);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, random_hex(16));
    EXPECT_TRUE(same_secret(a, a));
    EXPECT_FALSE(same_secret(a, a.substr(1)));
    EXPECT_FALSE(same_secret(a, std::string(a).replace(31, 1, a[31] == '0' ? "1" : "0")));
    EXPECT_FALSE(same_secret("", "x"));
}

TEST(PairingSecretRules, OneUseEachAndOneAddressEach) {
    int made = 0;
    PairingSecret secret([&] { return "s" + std::to_string(++made); });
    struct Step {
        const char* what;
        std::optional<std::string> address;  // shown in the window, or nothing
        std::optional<std::string> presented;
        bool let_in = false;
        std::string shown_after;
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
    };
    std::string shown_address;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.address) secret.for_address(shown_address = *step.address);
        if (step.presented) {
            EXPECT_EQ(secret.redeem(*step.presented), step.let_in);
        }
        if (!step.shown_after.empty()) {
            EXPECT_EQ(secret.for_address(shown_address), step.shown_after);
        }
    }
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
        ASSERT_TRUE(decoded) << decoded.error().message;
        const auto& hello = std::get<ClientMessage::Hello>(decoded->kind);
        EXPECT_EQ(hello.device_name, "P");
        EXPECT_EQ(hello.pairing_secret, row.secret);
        EXPECT_EQ(hello.device_id, row.id);
        EXPECT_EQ(hello.proof, row.proof);
        EXPECT_EQ(hello.keeps_key, row.keeps_key);
    }
    // Other kinds ignore the members, as before.
    EXPECT_TRUE(parse_client_message(R"({"type":"zoom","delta":1,"proof":"x","pairing_secret":3})"));
    EXPECT_EQ(connected_reply_with_key("Mac", "id1", "k1"),
              R"({"deviceId":"id1","deviceKey":"k1","serverName":"Mac","type":"connected"})");
    EXPECT_EQ(challenge_reply("n1"), R"({"nonce":"n1","type":"challenge"})");
}

// The actions of one event, with a handed-out key shown as "key".
std::string describe(const PairingActions& actions) {
    std::string out;
    const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " | ") + part; };
    if (actions.ask_user) add(std::string("ask") + (actions.offer_remember ? " offering to remember" : ""));
    if (actions.start_worker) add("start worker");
    if (actions.reply) {
        if (actions.reply->find("deviceKey") != std::string::npos) {
            add("connected with key");
        } else if (actions.reply->find("\"connected\"") != std::string::npos) {
            add("connected");
        } else {
            add("reply " + *actions.reply);
        }
    }
    if (actions.close) add("close");
    return out.empty() ? "-" : out;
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
    const Row rows[] = {
        {"the current secret lets the page in at once and gives it a key",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"pairing_secret":"$S"})", "start worker | connected with key"}},
         PairingStage::paired},
        {"a wrong secret asks the user, never refuses silently",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"pairing_secret":"nope"})", "ask"}},
         PairingStage::waiting_for_user},
        {"a remembered key is challenged, and the right proof lets in without a new key",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$P"})", "start worker | connected"}},
         PairingStage::paired},
        {"a proof made for another nonce (a replay) asks the user",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$Q"})", "ask"}},
         PairingStage::waiting_for_user},
        {"a proof sent before any challenge only earns the challenge",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$Q"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I","proof":"$Q"})", "ask"}},
         PairingStage::waiting_for_user},
        {"the right proof under another key's name asks the user",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"00","proof":"$P"})", "ask"}},
         PairingStage::waiting_for_user},
        {"input while proving is refused",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"$I"})", challenge},
          {R"({"type":"zoom","delta":1})", R"(reply {"message":"Connect first","type":"error"})"}},
         PairingStage::proving_key},
        {"a key nobody remembers asks the user",
         {{R"({"type":"hello","device_name":"Pad","keeps_key":true,"device_id":"ffff"})", "ask"}},
         PairingStage::waiting_for_user},
        {"a phone of the app is asked, with the offer to remember it",
         {{R"({"type":"hello","device_name":"App"})", "ask offering to remember"}},
         PairingStage::waiting_for_user},
        {"a phone of the app remembered by address and name is let in, without a key",
         {{R"({"type":"hello","device_name":"Known app"})", "start worker | connected"}},
         PairingStage::paired},
        {"the same address under another name is asked",
         {{R"({"type":"hello","device_name":"Other app"})", "ask offering to remember"}},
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
              "ask");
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

TEST(PhoneBookFile, TextRoundTripAndDamage) {
    const std::vector<RememberedPhone> phones = {
        {RememberedPhone::By::key, std::string(32, 'a'), std::string(64, 'b'), {"10.0.0.9", "Tab\tand\nline 100% é"}, 1700000000},
        {RememberedPhone::By::address, {}, {}, {"192.168.1.4", ""}, 5},
    };
    EXPECT_EQ(parse_phone_book(phone_book_text(phones)), std::optional(phones));

    const std::string key_line = "key\t" + std::string(32, 'a') + "\t" + std::string(64, 'b') + "\t1\t10.0.0.9\tPad\n";
    const std::string head = "tovarek phones 1\n";
    EXPECT_TRUE(parse_phone_book(head));
    EXPECT_TRUE(parse_phone_book(head + key_line));
    for (const std::string& damaged : {std::string(), std::string("{}"), head + key_line.substr(0, 20),
                                      head + "key\tshort\tkey\t1\t10.0.0.9\tPad\n", head + "address\t1.2.3.4\t-1\tPad\n",
                                      head + "address\t1.2.3.4\t1\tbad%zz\n", head + "phone\t1.2.3.4\t1\tPad\n",
                                      head + "address\t\t1\tPad\n", std::string("tovarek phones 2\n")}) {
        EXPECT_EQ(parse_phone_book(damaged), std::nullopt) << damaged;
    }
}

struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/tovarek-phones-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(PhoneBookFile, KeptPrivateReplacedWholeAndADamagedFileSetAside) {
    TempFolder folder;
    const auto file = folder.path / "config" / "tovarek" / "phones";
    {
        PhoneBook book(file, [] { return std::int64_t{42}; });
        book.load();
        EXPECT_EQ(book.problem(), std::nullopt);
        book.issue_key(Phone{"10.0.0.9", "Pad"});
        book.remember_address(Phone{"10.0.0.7", "App"});
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

    PhoneBook again(file, [] { return std::int64_t{43}; });
    again.load();
    ASSERT_EQ(again.list().size(), 2u);
    EXPECT_TRUE(again.knows_address(Phone{"10.0.0.7", "App"}));
    EXPECT_TRUE(again.forget(again.list().front()));
    EXPECT_EQ(again.list().size(), 1u);

    std::ofstream(file, std::ios::trunc) << "tovarek phones 1\ngarbage\n";
    PhoneBook damaged(file, [] { return std::int64_t{44}; });
    damaged.load();
    EXPECT_TRUE(damaged.list().empty());
    ASSERT_TRUE(damaged.problem());
    EXPECT_NE(damaged.problem()->find("phones.damaged-44"), std::string::npos) << *damaged.problem();
    std::ifstream kept(file.string() + ".damaged-44");
    std::string first_line;
    std::getline(kept, first_line);
    EXPECT_EQ(first_line, "tovarek phones 1");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The next phone starts a new file; the damaged one stays as it was.
    damaged.issue_key(Phone{"10.0.0.9", "Pad"});
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged-44"));
}

}  // namespace
}  // namespace tovarek
