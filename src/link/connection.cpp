#include "link/connection.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include <boost/asio/buffer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "input/controller.h"
#include "link/protocol.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Larger messages end the connection with a read failure.
constexpr std::size_t max_message_bytes = 64 * 1024 * 1024;

enum class Pairing { waiting_for_hello, paired };

void queue(InputController& controller, ClientMessage message) {
    if (const auto failure = controller.send(std::move(message))) {
        std::fprintf(stderr, "input queue send failed: %s\n", failure->c_str());
    }
}

// Acts on one text frame; returns the reply that is due, if any.
std::optional<std::string> act_on_text(std::string_view text, Pairing& pairing, InputController& controller,
                                       const std::string& server_name) {
    auto decoded = parse_client_message(text);
    if (const auto* failure = std::get_if<DecodeFailure>(&decoded)) {
        return error_reply("Invalid message: " + failure->description);
    }
    auto& message = std::get<ClientMessage>(decoded);
    if (std::holds_alternative<ClientMessage::Hello>(message.kind)) {
        pairing = Pairing::paired;
        queue(controller, std::move(message));
        return connected_reply(server_name);
    }
    if (pairing == Pairing::waiting_for_hello) return error_reply("Connect first");
    queue(controller, std::move(message));
    return std::nullopt;
}

}  // namespace

asio::awaitable<void> handle_connection(asio::ip::tcp::socket socket, std::string server_name) {
    websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
    ws.read_message_max(max_message_bytes);
    boost::system::error_code ec;
    co_await ws.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;

    // Dropping the controller on any way out below closes the queue: the worker
    // performs what is still queued and ends.
    std::optional<InputController> controller;
    try {
        controller.emplace();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", error.what());
        co_return;
    }

    auto pairing = Pairing::waiting_for_hello;
    ws.text(true);
    beast::flat_buffer buffer;
    for (;;) {
        buffer.clear();
        // A close from the phone ends the read with websocket::error::closed; Beast has
        // already answered it.
        co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        if (!ws.got_text()) continue;

        const auto data = buffer.cdata();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        const auto reply = act_on_text(text, pairing, *controller, server_name);
        if (!reply) continue;
        co_await ws.async_write(asio::buffer(*reply), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

}  // namespace tovarek
