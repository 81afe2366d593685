// A phone's first hello asks the user; the test plays the window through Approvals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/phone_link.h"

namespace tovarek {
namespace {

using namespace testing;

const Phone galaxy{"127.0.0.1", "Galaxy"};
const Phone nokia{"127.0.0.1", "Nokia"};

using Pairing = PhoneLink;

TEST_F(Pairing, NewPhoneIsRefusedUntilTheUserAllowsIt) {
    auto& phone = connect();
    phone.send(hello_from("Galaxy"));
    const auto request = prompt();
    EXPECT_EQ(request.phone, galaxy);

    // Replies come in order: no connected reply came before these.
    EXPECT_EQ(phone.ask(button_message("left", "click")), connect_first);
    phone.send(hello_from("Galaxy"));  // asked already: neither answered nor asked again
    EXPECT_EQ(phone.ask(button_message("right", "click")), connect_first);
    EXPECT_TRUE(phone.ask("{").starts_with(invalid_prefix));
    EXPECT_EQ(state_.approvals->front()->id, request.id);

    state_.approvals->decide(request.id, Verdict::allowed);
    EXPECT_EQ(phone.receive(), connected);
    EXPECT_FALSE(state_.approvals->front());
    phone.send(button_message("middle", "click"));
    // Later hellos on the connection are answered at once, as before.
    EXPECT_EQ(phone.ask(hello_from("Galaxy")), connected);
    phone.close();
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{
                              {event(Kind::click, Button::middle), released_handle}}));
}

TEST_F(Pairing, AnAllowedPhoneIsLetInAtOnceOnEveryConnection) {
    auto& first = connect();
    auto& waiting_too = connect();
    first.send(hello_from("Galaxy"));
    const auto request = prompt();
    waiting_too.send(hello_from("Galaxy"));
    EXPECT_EQ(waiting_too.ask(button_message("left", "click")), connect_first);

    // One answer lets in every connection of the phone that is waiting.
    state_.approvals->decide(request.id, Verdict::allowed);
    EXPECT_EQ(first.receive(), connected);
    EXPECT_EQ(waiting_too.receive(), connected);
    // And later ones, for the rest of the run.
    EXPECT_EQ(connect().ask(hello_from("Galaxy")), connected);
    EXPECT_FALSE(state_.approvals->front());
    // The same name from the same address only: another name is another phone.
    connect().send(hello_from("Galaxy 2"));
    EXPECT_EQ(prompt().phone, (Phone{"127.0.0.1", "Galaxy 2"}));
}

TEST_F(Pairing, DeclinedPhoneIsToldAndClosedAndDeclinedAtOnceForAWhile) {
    auto& phone = connect();
    phone.send(hello_from("Galaxy"));
    state_.approvals->decide(prompt().id, Verdict::declined);
    const auto closed = "<" + beast::websocket::make_error_code(beast::websocket::error::closed).message() + ">";
    EXPECT_EQ(phone.receive(), declined);
    EXPECT_EQ(phone.receive(), closed);
    EXPECT_EQ(phone.close_code(), beast::websocket::close_code::normal);

    // Asking again at once is answered without asking the user (the unit tests show when
    // the user is asked again).
    auto& again = connect();
    EXPECT_EQ(again.ask(hello_from("Galaxy")), declined);
    EXPECT_EQ(again.receive(), closed);
    EXPECT_FALSE(state_.approvals->front());
    // Another phone from the same address is asked about.
    auto& other = connect();
    other.send(hello_from("Galaxy 2"));
    const auto request = prompt();
    EXPECT_EQ(request.phone, (Phone{"127.0.0.1", "Galaxy 2"}));
    EXPECT_EQ(other.ask(button_message("left", "click")), connect_first);
    state_.approvals->decide(request.id, Verdict::allowed);
    EXPECT_EQ(other.receive(), connected);
    EXPECT_TRUE(platform::fake::events().empty());
}

enum class Leaving { close_frame, tcp_drop };

TEST_F(Pairing, APhoneThatLeavesWhileWaitingDisappearsFromThePrompt) {
    for (const auto leaving : {Leaving::close_frame, Leaving::tcp_drop}) {
        SCOPED_TRACE(leaving == Leaving::close_frame ? "close frame" : "tcp drop");
        auto& phone = connect();
        phone.send(hello_from("Galaxy"));
        const auto request = prompt();
        if (leaving == Leaving::close_frame) {
            phone.close();
        } else {
            phone.drop();
        }
        EXPECT_TRUE(eventually([&] { return !state_.approvals->front(); }));
        state_.approvals->decide(request.id, Verdict::allowed);  // too late: nothing changes
    }
    auto& phone = connect();
    phone.send(hello_from("Galaxy"));
    EXPECT_EQ(prompt().phone, galaxy);
    EXPECT_EQ(phone.ask(button_message("left", "click")), connect_first);
}

TEST_F(Pairing, TwoPhonesAreAskedAboutOneAfterTheOther) {
    auto& galaxy_phone = connect();
    auto& nokia_phone = connect();
    galaxy_phone.send(hello_from("Galaxy"));
    const auto first = prompt();
    nokia_phone.send(hello_from("Nokia"));
    EXPECT_EQ(nokia_phone.ask(button_message("left", "click")), connect_first);
    EXPECT_EQ(first.phone, galaxy);

    state_.approvals->decide(first.id, Verdict::declined);
    EXPECT_EQ(galaxy_phone.receive(), declined);
    const auto second = prompt();
    EXPECT_EQ(second.phone, nokia);
    state_.approvals->decide(second.id, Verdict::allowed);
    EXPECT_EQ(nokia_phone.receive(), connected);
    nokia_phone.send(button_message("right", "click"));
    // Allowing one phone lets in no other.
    auto& third = connect();
    third.send(hello_from("Pixel 7"));
    EXPECT_EQ(third.ask(button_message("left", "click")), connect_first);
    nokia_phone.close();
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{
                              {event(Kind::click, Button::right), released_handle}}));
}

}  // namespace
}  // namespace tovarek
