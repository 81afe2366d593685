// The discovery responder on 127.0.0.1 with an ephemeral port, asked over real UDP sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <optional>
#include <string>

#include "core/shared_state.h"
#include "integration/support.h"
#include "presence/discovery.h"

namespace tovarek {
namespace {

sockaddr_in udp_loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A UDP socket bound to 127.0.0.1 on an ephemeral port.
UdpSocket bound_loopback_socket() {
    UdpSocket socket(::socket(AF_INET, SOCK_DGRAM, 0));
    const sockaddr_in address = udp_loopback(0);
    EXPECT_EQ(::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return socket;
}

std::uint16_t port_of(const UdpSocket& socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A phone asking from its own port.
class Asker {
public:
    void ask(std::string_view datagram, std::uint16_t responder) const {
        const sockaddr_in to = udp_loopback(responder);
        ASSERT_EQ(::sendto(socket_.fd(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                           sizeof to),
                  static_cast<ssize_t>(datagram.size()));
    }

    // The next answer; nothing when none arrives before the deadline (or at once, for `now`).
    enum class Wait { deadline, now };
    std::optional<std::string> answer(Wait wait = Wait::deadline) const {
        pollfd ready{static_cast<int>(socket_.fd()), POLLIN, 0};
        const int timeout_ms = wait == Wait::now ? 0 : static_cast<int>(testing::deadline.count() * 1000);
        if (::poll(&ready, 1, timeout_ms) != 1) return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(socket_.fd(), buffer, sizeof buffer, 0);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    }

private:
    UdpSocket socket_ = bound_loopback_socket();
};

const std::string request = R"({"type":"discover","protocol":"brisolde_v1"})";
const std::string answer =
    R"({"host":"127.0.0.1","port":38475,"serverName":"Studio Mac","type":"discover_response"})";

class Discovery : public ::testing::Test {
protected:
    Discovery() {
        UdpSocket socket = bound_loopback_socket();
        port_ = port_of(socket);
        responder_.emplace(SharedState("Studio Mac", {}), std::move(socket));
    }

    std::uint16_t port_ = 0;
    std::optional<DiscoveryResponder> responder_;
};

TEST_F(Discovery, AnswersTheSenderAtItsOwnPort) {
    const Asker phone;
    phone.ask(request, port_);
    EXPECT_EQ(phone.answer(), answer);
    phone.ask(request, port_);
    EXPECT_EQ(phone.answer(), answer);
}

enum class Answered { yes, no };

struct DatagramCase {
    const char* name;
    std::string datagram;
    Answered expected;
};

TEST_F(Discovery, AnswersOnlyDiscoveryRequests) {
    const DatagramCase cases[] = {
        {"extra members", R"({"type":"discover","protocol":"brisolde_v1","deviceName":"Pixel","appVersion":"2.1"})",
         Answered::yes},
        {"followed by a line feed", request + "\n", Answered::yes},
        {"spaces past the receive buffer are cut off", request + std::string(3000, ' '), Answered::yes},
        {"closing brace past the receive buffer",
         R"({"type":"discover","protocol":"brisolde_v1","pad":")" + std::string(3000, 'x') + "\"}", Answered::no},
        {"capitalised type", R"({"type":"Discover","protocol":"brisolde_v1"})", Answered::no},
        {"wrong type", R"({"type":"hello","protocol":"brisolde_v1"})", Answered::no},
        {"missing protocol", R"({"type":"discover"})", Answered::no},
        {"trailing characters", request + "x", Answered::no},
        {"array", R"(["discover","brisolde_v1"])", Answered::no},
        {"bare string", R"("discover")", Answered::no},
        {"not JSON", "hello?", Answered::no},
        {"empty datagram", "", Answered::no},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are handled one at a time in arrival order: once the valid request
        // asked after the case is answered, any answer to the case has arrived too.
        const Asker tested;
        const Asker marker;
        tested.ask(c.datagram, port_);
        marker.ask(request, port_);
        ASSERT_EQ(marker.answer(), answer);
        const auto got = tested.answer(Asker::Wait::now);
        if (c.expected == Answered::yes) {
            EXPECT_EQ(got, answer);
        } else {
            EXPECT_EQ(got, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace tovarek
