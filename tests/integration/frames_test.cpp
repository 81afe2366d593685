// Frame limits and reply framing, seen by a raw-socket client that reads frame headers itself.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "integration/phone_link.h"

namespace tovarek {
namespace {

using namespace testing;

struct RawFrame {
    bool fin = false;
    int opcode = 0;
    std::string payload;
};

// A WebSocket client written out by hand, so that it sees and sends frames exactly.
class FrameClient {
public:
    explicit FrameClient(std::uint16_t port) : socket_(io_) {
        socket_.connect(loopback(port));
        // Every read gives up after the deadline rather than hanging the test.
        const timeval timeout{static_cast<time_t>(deadline.count()), 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        write(
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        asio::read_until(socket_, received_, "\r\n\r\n");
        std::string response(asio::buffers_begin(received_.data()), asio::buffers_end(received_.data()));
        const auto end = response.find("\r\n\r\n") + 4;
        received_.consume(end);
        EXPECT_TRUE(response.starts_with("HTTP/1.1 101")) << response.substr(0, end);
    }

    // One text frame with FIN set, announcing length bytes; only payload is sent after the
    // header. The mask is zero, which leaves the payload as it is.
    void send_text_frame(std::uint64_t length, const std::string& payload) {
        std::string header;
        header += static_cast<char>(0x81);
        if (length < 126) {
            header += static_cast<char>(0x80 | length);
        } else if (length <= 0xFFFF) {
            header += static_cast<char>(0x80 | 126);
            for (int shift = 8; shift >= 0; shift -= 8) header += static_cast<char>((length >> shift) & 0xFF);
        } else {
            header += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((length >> shift) & 0xFF);
        }
        header += std::string(4, '\0');
        write(header + payload);
    }

    // The next frame from the server, or nothing when the connection has ended.
    std::optional<RawFrame> read_frame() {
        unsigned char head[2];
        if (!read_exactly(head, 2)) return std::nullopt;
        RawFrame frame{(head[0] & 0x80) != 0, head[0] & 0x0F, {}};
        std::uint64_t length = head[1] & 0x7F;
        const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (extra > 0) {
            unsigned char bytes[8];
            if (!read_exactly(bytes, extra)) return std::nullopt;
            length = 0;
            for (int i = 0; i < extra; ++i) length = (length << 8) | bytes[i];
        }
        frame.payload.resize(length);
        if (length > 0 && !read_exactly(frame.payload.data(), length)) return std::nullopt;
        return frame;
    }

    // Whether the server ended the connection (end of stream or reset) before the deadline.
    bool ended() {
        for (;;) {
            char byte;
            error_code ec;
            asio::read(socket_, asio::buffer(&byte, 1), ec);
            if (ec == asio::error::eof || ec == asio::error::connection_reset) return true;
            if (ec) return false;  // the deadline passed
        }
    }

private:
    void write(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }

    bool read_exactly(void* out, std::size_t n) {
        auto* bytes = static_cast<char*>(out);
        const std::size_t buffered = std::min(n, received_.size());
        asio::buffer_copy(asio::buffer(bytes, buffered), received_.data());
        received_.consume(buffered);
        error_code ec;
        if (n > buffered) asio::read(socket_, asio::buffer(bytes + buffered, n - buffered), ec);
        return !ec;
    }

    asio::io_context io_;
    tcp::socket socket_;
    asio::streambuf received_;
};

constexpr std::uint64_t frame_limit = 16 * 1024 * 1024;

using Frames = PhoneLink;

TEST_F(Frames, AFrameOver16MiBEndsTheConnectionAsAReadFailure) {
    FrameClient phone(port_);
    // Only the header: the length alone is refused.
    phone.send_text_frame(frame_limit + 1, "");
    const auto frame = phone.read_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->opcode, 0x8);  // close, "message too big"
    ASSERT_GE(frame->payload.size(), 2u);
    EXPECT_EQ((static_cast<unsigned char>(frame->payload[0]) << 8) | static_cast<unsigned char>(frame->payload[1]),
              1009);
    EXPECT_TRUE(phone.ended());
}

TEST_F(Frames, AFrameOf16MiBIsReadOnceThePhoneIsLetIn) {
    FrameClient phone(port_);
    phone.send_text_frame(hello.size(), hello);
    const auto connected_reply = phone.read_frame();
    ASSERT_TRUE(connected_reply);
    EXPECT_EQ(connected_reply->payload, connected);
    std::string message = R"({"type":"zoom"})";
    message.resize(frame_limit, ' ');
    phone.send_text_frame(message.size(), message);
    const auto reply = phone.read_frame();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->payload.starts_with(invalid_prefix)) << reply->payload.substr(0, 80);
}

TEST_F(Frames, ALongReplyComesInOneFrame) {
    FrameClient phone(port_);
    const std::string variant(5000, 'x');
    const std::string message = R"({"type":")" + variant + R"("})";
    phone.send_text_frame(message.size(), message);
    const auto reply = phone.read_frame();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->fin);
    EXPECT_EQ(reply->opcode, 0x1);
    EXPECT_GT(reply->payload.size(), 5000u);
    EXPECT_TRUE(reply->payload.starts_with(invalid_prefix + "unknown variant `" + variant + "`")) << reply->payload.substr(0, 80);
    EXPECT_TRUE(reply->payload.ends_with(R"(","type":"error"})"));
}

}  // namespace
}  // namespace tovarek
