// The page's sealed channel through the real server, in process: the QR secret lets a page in
// and its input is performed; a frame altered, replayed, reordered or sent in clear on a sealed
// connection closes it, and nothing in that frame or after it is performed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crypto.h"
#include "integration/phone_link.h"
#include "link/sealed_channel.h"

namespace tovarek {
namespace {

using namespace testing;
using SealedLink = PhoneLink;

// A page as the agent meets it, speaking the channel over a PhoneClient.
struct SealedPage {
    PhoneClient& ws;
    std::string credential;
    KeyPair pair = new_key_pair().value();
    ChannelKeys keys{};
    std::optional<FrameSealer> to_agent{};
    std::optional<FrameOpener> from_agent{};

    // Opens the channel holding the QR secret; false when the agent's confirmation fails.
    bool open() {
        ChannelOpening opening;
        opening.credential = CredentialKind::pairing_secret;
        opening.page_public = pair.public_key;
        opening.page_random.fill(3);
        const auto first = opening_frame(opening);
        ws.send(first, Frame::binary);
        const auto answer = ws.receive();
        if (answer.size() != channel_answer_bytes) return false;
        Key32 agent_public{}, agent_random{};
        std::copy_n(answer.begin(), 32, agent_public.begin());
        std::copy_n(answer.begin() + 32, 32, agent_random.begin());
        keys = derive_channel_keys(first, agent_public, agent_random, x25519(pair.secret_key, agent_public).value(),
                                   credential);
        if (!same_secret(answer.substr(64), as_text(keys.agent_confirms))) return false;
        ws.send(as_text(keys.page_confirms), Frame::binary);
        to_agent.emplace(keys.page_to_agent);
        from_agent.emplace(keys.agent_to_page);
        return true;
    }
    Bytes seal(std::string_view text) { return to_agent->seal(text); }
    void send(std::string_view text) { ws.send(seal(text), Frame::binary); }
    std::string receive() {
        const auto frame = ws.receive();
        if (frame.starts_with("<")) return frame;
        return from_agent->open(frame).value_or("<not sealed by the agent>");
    }
};

TEST_F(SealedLink, TheQrSecretLetsThePageInWithAKeyOnlyItsNameTravels) {
    SealedPage page{connect(), state_.pairing_secret->for_address("http://a/")};
    ASSERT_TRUE(page.open());
    page.send(hello_from("Pad"));
    const auto reply = page.receive();
    ASSERT_TRUE(reply.starts_with(R"({"deviceId":")")) << reply;
    state_.phones->flush();
    const auto remembered = state_.phones->list();
    ASSERT_EQ(remembered.size(), 2u);  // the fixture's app phone, and this page
    EXPECT_EQ(remembered.back().key, to_hex(as_text(page.keys.device_key)));
    EXPECT_NE(reply.find(remembered.back().id), std::string::npos);
    EXPECT_EQ(reply.find(remembered.back().key), std::string::npos);
    page.send(button_message("left", "click"));
    ASSERT_TRUE(eventually([] { return !platform::fake::events().empty(); })) << "the click was not performed";
    // Disconnected in the window: told so inside the channel, then closed.
    std::vector<ConnectedPhones::Entry> listed;
    ASSERT_TRUE(eventually([&] { return !(listed = state_.connected->list()).empty(); }));
    ASSERT_TRUE(state_.connected->disconnect(listed.front().id));
    EXPECT_EQ(page.receive(), R"({"message":"Disconnected on the computer","type":"error"})");
    EXPECT_TRUE(page.ws.receive().starts_with("<"));
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{
                              {event(Kind::click, Button::left), released_handle}}));
}

TEST_F(SealedLink, AFrameTamperedWithClosesTheConnectionAndIsNotPerformed) {
    const std::string left = button_message("left", "click");
    const std::string right = button_message("right", "click");
    struct Row {
        const char* what;
        void (*send)(SealedPage& page, const std::string& left, const std::string& right);
        std::vector<Event> performed;
    };
    const Row rows[] = {
        {"altered", [](SealedPage& p, const std::string& l, const std::string&) {
             auto frame = p.seal(l);
             frame[frame.size() / 2] ^= 0x20;
             p.ws.send(frame, Frame::binary);
         }, {}},
        {"replayed", [](SealedPage& p, const std::string& l, const std::string&) {
             const auto frame = p.seal(l);
             p.ws.send(frame, Frame::binary);
             p.ws.send(frame, Frame::binary);
         }, {event(Kind::click, Button::left)}},
        {"reordered", [](SealedPage& p, const std::string& l, const std::string& r) {
             const auto first = p.seal(l);
             p.ws.send(p.seal(r), Frame::binary);
             p.ws.send(first, Frame::binary);
         }, {}},
        {"cut short", [](SealedPage& p, const std::string& l, const std::string&) {
             p.ws.send(p.seal(l).substr(0, 20), Frame::binary);
         }, {}},
        {"in clear on the sealed connection", [](SealedPage& p, const std::string& l, const std::string&) {
             p.ws.send(l);
         }, {}},
    };
    std::size_t ended = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SealedPage page{connect(), state_.pairing_secret->for_address("http://a/")};
        ASSERT_TRUE(page.open());
        page.send(hello_from("Pad"));
        ASSERT_TRUE(page.receive().starts_with(R"({"deviceId":")"));
        row.send(page, left, right);
        // Then a frame that would be good: nothing after the fault is read either.
        (void)page.ws.try_send(page.seal(right), Frame::binary);
        EXPECT_TRUE(page.receive().starts_with("<")) << "the connection stayed open";
        expect_ended(++ended);
        auto expected = row.performed;
        expected.push_back(released_handle);
        EXPECT_EQ(sessions().back(), expected);
    }
}

TEST_F(SealedLink, AWrongSecretIsRefusedWithoutAPromptAndAPlainHelloAfterAnOpeningEndsIt) {
    SealedPage wrong{connect(), "not the secret"};
    EXPECT_FALSE(wrong.open());
    // The page stops there; the agent, which never saw a confirmation, asked nobody.
    EXPECT_FALSE(state_.approvals->front());

    SealedPage sneaky{connect(), state_.pairing_secret->for_address("http://a/")};
    ChannelOpening opening;
    opening.credential = CredentialKind::none;
    opening.page_public = sneaky.pair.public_key;
    sneaky.ws.send(opening_frame(opening), Frame::binary);
    EXPECT_EQ(sneaky.ws.receive().size(), channel_answer_bytes);
    (void)sneaky.ws.try_send(hello_from("Pad"));
    EXPECT_TRUE(sneaky.ws.receive().starts_with("<"));
    EXPECT_FALSE(state_.approvals->front());
}

}  // namespace
}  // namespace tovarek
