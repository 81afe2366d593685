#include "link/handshake.h"

#include <optional>
#include <string>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

#include "link/admission.h"
#include "link/http.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::empty_body>;

constexpr std::uint32_t header_limit = 8 * 1024;
// After an answer, what the client still sends is read and dropped for this long at most, so
// that closing does not reset the connection before the client has read the answer.
constexpr auto linger = std::chrono::seconds(2);

RequestParties parties(const Request& request) {
    RequestParties out;
    if (const auto host = request.find(http::field::host); host != request.end()) {
        out.host = std::string_view(host->value().data(), host->value().size());
    }
    if (const auto origin = request.find(http::field::origin); origin != request.end()) {
        out.origin = std::string_view(origin->value().data(), origin->value().size());
    }
    out.repeated = request.count(http::field::host) > 1 || request.count(http::field::origin) > 1;
    out.kind = websocket::is_upgrade(request) ? RequestKind::websocket : RequestKind::page;
    return out;
}

// Writes the answer, then closes the sending side and waits for the client to close its own.
asio::awaitable<void> answer_and_close(beast::tcp_stream& stream, const HttpResponse& answer, unsigned version,
                                       Clock::time_point deadline) {
    http::response<http::span_body<const char>> response(static_cast<http::status>(answer.status), version);
    response.set(http::field::content_type, std::string(answer.content_type));
    for (const auto& [name, value] : answer.headers) response.set(std::string(name), value);
    response.set(http::field::connection, "close");
    response.content_length(answer.body.size());
    if (answer.send_body) response.body() = {answer.body.data(), answer.body.size()};
    response.keep_alive(false);

    error_code ec;
    stream.expires_at(deadline);
    co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    stream.expires_at(std::min(deadline, Clock::now() + linger));
    char discard[4096];
    while (!ec) {
        co_await stream.async_read_some(asio::buffer(discard), asio::redirect_error(asio::use_awaitable, ec));
    }
}

}  // namespace

asio::awaitable<Opening> open_connection(PhoneStream& ws, std::string_view own_host_name,
                                         std::chrono::milliseconds timeout) {
    auto& stream = beast::get_lowest_layer(ws);
    const auto deadline = Clock::now() + timeout;
    stream.expires_at(deadline);

    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    parser.header_limit(header_limit);
    error_code ec;
    co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == http::error::header_limit) {
        co_await answer_and_close(stream, status_response(431), 11, deadline);
        co_return Opening::ended;
    }
    if (ec) {
        // A client that spoke, but not HTTP, is told so; one that left or timed out is not.
        if (ec.category() == http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
            ec != http::error::partial_message) {
            co_await answer_and_close(stream, status_response(400), 11, deadline);
        }
        co_return Opening::ended;
    }
    const Request& request = parser.get();
    const RequestParties asking = parties(request);

    if (admit(asking, own_host_name) == Admission::refuse) {
        co_await answer_and_close(stream, status_response(403), request.version(), deadline);
        co_return Opening::ended;
    }
    if (asking.kind == RequestKind::page) {
        const auto method = request.method_string();
        const auto target = request.target();
        const auto answer = answer_request(std::string_view(method.data(), method.size()),
                                           std::string_view(target.data(), target.size()), asking.host);
        co_await answer_and_close(stream, answer, request.version(), deadline);
        co_return Opening::ended;
    }

    // Beast's own watch takes over for the rest of the handshake; a connected phone has no idle limit.
    stream.expires_never();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) co_return Opening::ended;
    ws.set_option(websocket::stream_base::timeout{left, websocket::stream_base::none(), false});
    co_await ws.async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
    co_return ec ? Opening::ended : Opening::websocket;
}

}  // namespace tovarek
