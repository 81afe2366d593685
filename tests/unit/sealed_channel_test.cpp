// The page's sealed channel: the library's constructions against published vectors, the key
// schedule and frames against the page's own code (tests/page/channel_vector.js), the counter,
// every way a frame can be tampered with, and the agent's side of the opening.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto.h"
#include "link/page_channel.h"
#include "link/sealed_channel.h"

namespace tovarek {
namespace {

// copy writes every decoded byte into the 32-byte key, so callers pass exactly 64 hex digits; a
// shorter input would leave the tail zero.
Key32 key(std::string_view hex) {
    Key32 out{};
    const auto bytes = from_hex(hex).value();
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// Hex of a key's bytes, for comparing with the recorded vectors.
std::string hex(const Key32& k) { return to_hex(as_text(k)); }

// Used as X25519 secrets here, and alice_secret is also used directly as a frame key in
// ChannelFrames.
constexpr std::string_view alice_secret = "7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb";
constexpr std::string_view bob_secret = "5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6";

TEST(ChannelPrimitives, MatchThePublishedVectors) {
    // RFC 7748, section 6.1.
    const Key32 nine = key("0900000000000000000000000000000000000000000000000000000000000000");
    EXPECT_EQ(hex(x25519(key(alice_secret), nine).value()),
              "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(hex(x25519(key(alice_secret), key("de984d9bffbc3688e13f943d2feb4fe154474fb68a278d97b211313d53a00ac5")).value()),
              "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    // A public key of small order gives a known shared secret: refused.
    EXPECT_FALSE(x25519(key(alice_secret), Key32{}));
    // FIPS 180-2.
    EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A fresh key pair agrees with itself.
    const auto a = new_key_pair().value();
    const auto b = new_key_pair().value();
    // Each side combines its own secret with the other's public key, and both must reach the same
    // shared secret.
    EXPECT_EQ(x25519(a.secret_key, b.public_key).value(), x25519(b.secret_key, a.public_key).value());
}

// Computed by the page's code (node tests/page/channel_vector.js): the agent must get the same
// bytes from the same inputs, or no page could ever talk to it.
TEST(ChannelKeySchedule, TheAgentDerivesWhatThePageDerives) {
    // The page's opening is built by hand from fixed inputs so every derived key is reproducible;
    // page_public is the public key computed from alice_secret in the test above.
    ChannelOpening opening;
    opening.credential = CredentialKind::pairing_secret;
    opening.page_public = key("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    // page_random is all 1 bytes and agent_random all 2 bytes, the same inputs the page's script
    // uses.
    opening.page_random.fill(1);
    Key32 agent_random{};
    agent_random.fill(2);
    // agent_public is the key paired with alice_secret in the first test, so combining bob_secret
    // with the page's public key gives the same shared secret from the other side.
    const Key32 agent_public = key("de984d9bffbc3688e13f943d2feb4fe154474fb68a278d97b211313d53a00ac5");
    const Key32 shared = x25519(key(bob_secret), opening.page_public).value();
    // The last argument is the credential the page holds, here a 32-character pairing secret.
    const auto keys = derive_channel_keys(opening_frame(opening), agent_public, agent_random, shared,
                                          "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(hex(keys.page_to_agent), "0ae04f49e64283e10bb166bed413259c8bdb4b0c8fb1ac7af5d9f0f174571b53");
    EXPECT_EQ(hex(keys.agent_to_page), "d8126e3d60c162257be9d1f5c93101dec6ebe61f5864ab8ee237e9103ce5c8f0");
    EXPECT_EQ(hex(keys.agent_confirms), "79e2a3a3ff32230eacef916cb95ba6f33eec0eec81ba81de0a7d6ff8ec897549");
    EXPECT_EQ(hex(keys.page_confirms), "092b413705645823463974497a28a6cc43d38a3d88cf7d2b2e28e6cce9958f85");
    EXPECT_EQ(hex(keys.device_key), "760c9c0e6ec46d5c19b079e7c4e2e10a3fdf416b702c45cce570c24a63bd2803");

    const std::string hello = R"({"type":"hello","device_name":"Pad"})";
    FrameSealer sealer(keys.page_to_agent);
    // The 36-byte hello seals to 52 bytes: the text plus a 16-byte overhead, and no nonce travels
    // in the frame.
    EXPECT_EQ(to_hex(sealer.seal(hello)), "c84646f6e90ebd7b14adac7c5cae6a7d4ca2ee482888ea3d5be7b7f3e2e597f4"
                                          "739445341fcdc2ee98390284587b360032bc9390");
    // Sealing the same text again gives other bytes, because the sealer's counter has moved on and
    // the second frame uses the next nonce.
    EXPECT_EQ(to_hex(sealer.seal(hello)), "2b348933aa89bed041e45e0fc5d90a00215a1701c8780ee719d6e077dc7d8729"
                                          "28cf1795f04e4b5447c1f2874df8a3239bd6427f");
    EXPECT_EQ(to_hex(as_text(Key32{})).size(), 64u);
    // The counter 258 is 0x0102, written low byte first at the start of a 24-byte nonce: 02 01,
    // then zeros.
    const auto nonce = frame_nonce(258);
    EXPECT_EQ(to_hex({reinterpret_cast<const char*>(nonce.data()), nonce.size()}),
              "020100000000000000000000000000000000000000000000");

    // Every input counts: another credential, random or key changes every key.
    const auto with = [&](std::string_view credential, const Key32& random) {
        // Re-derives the keys with one input changed and the rest held fixed.
        return derive_channel_keys(opening_frame(opening), agent_public, random, shared, credential);
    };
    Key32 other_random = agent_random;
    // Flipping the lowest bit of the last byte alone must change every key.
    other_random[31] ^= 1;
    // Three variants: the credential's last character changed, an empty credential, and the
    // altered agent random.
    for (const auto& other : {with("0123456789abcdef0123456789abcdee", agent_random), with("", agent_random),
                              with("0123456789abcdef0123456789abcdef", other_random)}) {
        EXPECT_NE(other.page_to_agent, keys.page_to_agent);
        EXPECT_NE(other.agent_confirms, keys.agent_confirms);
        EXPECT_NE(other.device_key, keys.device_key);
    }
    // Purposes and directions never share a key.
    const std::vector<Key32> all = {keys.page_to_agent, keys.agent_to_page, keys.agent_confirms, keys.page_confirms,
                                    keys.device_key};
    // Checks each pair of the five keys once, so no two purposes or directions share a key.
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << i << " " << j;
    }
}

TEST(ChannelFrames, EveryTamperingIsRefusedAndEverythingAfterIt) {
    // alice_secret serves directly as the frame key; sealing needs no key exchange.
    const Key32 k = key(alice_secret);
    FrameSealer sealer(k);
    std::vector<Bytes> sent;
    for (const char* text : {"zero", "one", "two"}) sent.push_back(sealer.seal(text));
    // Works on a copy of the frame and toggles the low bit of one byte.
    const auto flip = [](Bytes b, std::size_t at) {
        b[at] ^= 0x01;
        return b;
    };
    struct Row {
        const char* what;
        std::vector<Bytes> frames;
        int opened;  // how many open before the first refusal
    };
    // The frames are the tag followed by the text: sent[1] is 16 tag bytes and then the 3 bytes of
    // one, so byte 17 lies in the text. Replayed, reordered and skipped frames fail because the
    // opener expects the next counter.
    const Row rows[] = {
        {"in order, intact", {sent[0], sent[1], sent[2]}, 3},
        {"a byte of the tag altered", {flip(sent[0], 0)}, 0},
        {"a byte of the text altered", {sent[0], flip(sent[1], 17)}, 1},
        {"the last byte altered", {flip(sent[0], sent[0].size() - 1)}, 0},
        {"replayed", {sent[0], sent[0]}, 1},
        {"replayed later", {sent[0], sent[1], sent[0]}, 2},
        {"reordered", {sent[1], sent[0]}, 0},
        {"one dropped", {sent[0], sent[2]}, 1},
        {"cut short by one byte", {sent[0].substr(0, sent[0].size() - 1)}, 0},
        {"cut to its tag", {sent[0].substr(0, seal_overhead)}, 0},
        {"empty", {Bytes()}, 0},
        {"sealed the other way (another key)", {FrameSealer(key(bob_secret)).seal("zero")}, 0},
        {"a good frame after a refused one", {flip(sent[0], 3), sent[0], sent[1]}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FrameOpener opener(k);
        int opened = 0;
        for (const auto& frame : row.frames) {
            // The loop stops at the first refusal, so frames after it in a row are never offered.
            if (!opener.open(frame)) break;
            ++opened;
        }
        EXPECT_EQ(opened, row.opened);
    }
    FrameOpener opener(k);
    // A fresh opener with the same key accepts the untouched first frame, so the refusals above
    // come from the changes, not from the key.
    EXPECT_EQ(opener.open(sent[0]), std::optional<Bytes>("zero"));
}

// A page as the agent meets it: the same steps as pairing.js, written with the agent's primitives.
struct TestPage {
    ChannelOpening opening;
    // Member initialisers run before the constructor body, so pair already holds a key pair when
    // the body copies its public key.
    KeyPair pair = new_key_pair().value();
    std::string credential;
    std::optional<ChannelKeys> keys;

    TestPage(CredentialKind kind, std::string held, std::string id = {}) : credential(std::move(held)) {
        opening.credential = kind;
        opening.page_public = pair.public_key;
        opening.page_random.fill(7);
        opening.device_id = std::move(id);
    }
    // The opening the page sends first; answer re-derives from the same bytes.
    std::string first() const { return opening_frame(opening); }
    // The confirmation, or nothing when the agent's own did not match.
    std::optional<Bytes> answer(const Bytes& answer) {
        // The answer is the agent's 32-byte public key, its 32-byte random, then its confirmation
        // from byte 64; any other total size is refused.
        if (answer.size() != channel_answer_bytes) return std::nullopt;
        // Round-trips through hex because key() takes hex digits.
        const Key32 agent_public = key(to_hex(answer.substr(0, 32)));
        const Key32 agent_random = key(to_hex(answer.substr(32, 32)));
        // The page combines its own secret with the agent's public key. keys is kept so the test
        // can later seal and open frames from the page's side.
        keys = derive_channel_keys(first(), agent_public, agent_random,
                                   x25519(pair.secret_key, agent_public).value(), credential);
        // same_secret compares the agent's confirmation with the one the page expects; on a
        // mismatch the page stops and sends nothing.
        if (!same_secret(answer.substr(64), as_text(keys->agent_confirms))) return std::nullopt;
        return Bytes(as_text(keys->page_confirms));
    }
};

TEST(PageChannelOpening, WhatEachCredentialProvesAndWhatIsRefused) {
    // The remembered device: a 32-character id and a 64-hex-digit key, whose 32 raw bytes the
    // device_key rows hold.
    const std::string id(32, 'c');
    const std::string device_key(64, 'd');
    struct Row {
        const char* what;
        CredentialKind kind;
        std::string held;  // $S: the secret shown now
        std::string id;
        std::optional<ErrorKind> open_fails;
        bool agent_confirmation_matches;
        std::optional<PageCredential::Proven> proven;  // nothing: the agent refuses the confirmation
    };
    const Row rows[] = {
        {"the QR secret", CredentialKind::pairing_secret, "$S", {}, {}, true, PageCredential::Proven::pairing_secret},
        {"a wrong secret: the page sees it first and stops", CredentialKind::pairing_secret, "0000", {}, {}, false, {}},
        {"a remembered key", CredentialKind::device_key, from_hex(device_key).value(), id, {}, true,
         PageCredential::Proven::device_key},
        {"a wrong key under a remembered name", CredentialKind::device_key, std::string(32, 'x'), id, {}, false, {}},
        {"a key nobody remembers", CredentialKind::device_key, std::string(32, 'x'), std::string(32, 'e'),
         ErrorKind::not_found, false, {}},
        {"nothing held", CredentialKind::none, "", {}, {}, true, PageCredential::Proven::nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto phones = std::make_shared<PhoneBook>();
        // The phone book knows one device under the id above; the wrong-key row reuses that id,
        // while the unknown row uses another, which the agent reports as not_found.
        phones->remember({Remember::What::device_key, {"10.0.0.9", "Pad"}, id, device_key});
        int made = 0;
        // Each new secret is secret1, secret2 and so on, from the counter made, so a replaced
        // secret never equals the one shown.
        auto secret = std::make_shared<PairingSecret>([&] { return "secret" + std::to_string(++made); });
        const Trust trust{secret, phones};
        // shown is the secret issued for address a, which the $S rows hand to the page.
        const std::string shown = secret->for_address("a");
        TestPage page(row.kind, row.held == "$S" ? shown : row.held, row.id);
        PageChannel agent;
        const auto answer = agent.open(page.first(), trust);
        // Only the unknown-key row fails at opening; every other row reaches the confirmation
        // step.
        ASSERT_EQ(answer.ok(), !row.open_fails);
        if (!answer) {
            EXPECT_EQ(answer.error().kind, *row.open_fails);
            continue;
        }
        const auto confirmation = page.answer(*answer);
        ASSERT_EQ(confirmation.has_value(), row.agent_confirmation_matches);
        if (!confirmation) continue;
        // Only confirmations the page sent reach this point, so the agent must accept each of
        // them.
        const auto proven = agent.confirm(*confirmation, trust);
        ASSERT_TRUE(proven);
        EXPECT_EQ(proven->proven, *row.proven);
        if (*row.proven == PageCredential::Proven::device_key) {
            EXPECT_EQ(proven->device_id, id);
            EXPECT_TRUE(proven->new_device_key.empty());
        } else {
            // The new key is the one the page derived too, and only its name will travel.
            EXPECT_EQ(proven->new_device_key, hex(page.keys->device_key));
            EXPECT_EQ(proven->new_device_id.size(), 32u);
        }
        // The secret is used up by the page that proved it.
        EXPECT_EQ(secret->current() == shown, *row.proven != PageCredential::Proven::pairing_secret);

        // Then frames both ways, in order.
        FrameSealer page_sealer(page.keys->page_to_agent);
        // With the channel confirmed, a page frame opens on the agent and an agent frame opens on
        // the page with the other direction's key.
        EXPECT_EQ(agent.unseal(page_sealer.seal("hello")).value(), "hello");
        FrameOpener page_opener(page.keys->agent_to_page);
        EXPECT_EQ(page_opener.open(agent.seal("connected")), std::optional<Bytes>("connected"));
        // A frame cut by one byte is refused, and so is the intact frame sealed after it.
        EXPECT_FALSE(agent.unseal(page_sealer.seal("hello").substr(1)));
        EXPECT_FALSE(agent.unseal(page_sealer.seal("after a bad one")));
    }
}

TEST(PageChannelOpening, AWrongConfirmationOrAMalformedOpeningEndsIt) {
    // Nothing is remembered and no secret is held, so the page opens with CredentialKind::none.
    const Trust trust{std::make_shared<PairingSecret>(), std::make_shared<PhoneBook>()};
    TestPage page(CredentialKind::none, "");
    {
        PageChannel agent;
        const auto answer = agent.open(page.first(), trust).value();
        auto confirmation = page.answer(answer).value();
        // Toggles one bit of the page's valid confirmation.
        confirmation[0] ^= 1;
        EXPECT_EQ(agent.confirm(confirmation, trust).error().kind, ErrorKind::refused);
        // After a refused confirmation, a correctly sealed page frame is refused as well.
        EXPECT_FALSE(agent.unseal(FrameSealer(page.keys->page_to_agent).seal("x")));
    }
    std::string small_order = page.first();
    // Bytes 2 to 33 of the opening hold the page's public key; zeroing them gives the all-zero key
    // that x25519 refused in the first test.
    std::fill(small_order.begin() + 2, small_order.begin() + 34, '\0');
    // Each is damaged: empty, first byte dropped, one byte too many, another first byte, another
    // second byte, and the zero public key.
    for (const auto& bad : {std::string(), page.first().substr(1), page.first() + "x", std::string("\x02") + page.first().substr(1),
                            std::string("\x01\x03") + page.first().substr(2), small_order}) {
        PageChannel agent;
        const auto opened = agent.open(bad, trust);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, ErrorKind::damaged);
    }
    PageChannel agent;
    // A confirmation or a frame that arrives before any opening is refused.
    EXPECT_FALSE(agent.confirm(Bytes(32, '\0'), trust)) << "no confirmation before an opening";
    EXPECT_FALSE(agent.unseal("x")) << "no frame before the channel is open";
}

}  // namespace
}  // namespace tovarek
