#include "platform/remote_desktop/portal.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/config_home.h"
#include "core/log.h"
#include "core/private_file.h"

namespace tovarek::platform::remote_desktop {

using namespace std::chrono_literals;
using dbus::Bus;
using dbus::SlotPtr;
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t keyboard_device = 1;
constexpr std::uint32_t pointer_device = 2;
// Kept until the user revokes it.
constexpr std::uint32_t persist_until_revoked = 2;

std::string next_token() {
    static std::atomic<unsigned> counter{0};
    return "tovarek" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// The values of an a{sv} dictionary that the portal's answers carry, read as far as needed.
struct Results {
    std::optional<std::string> session_handle;
    std::optional<std::string> restore_token;
    std::optional<std::uint32_t> devices;
};

Results read_results(sd_bus_message* message) {
    Results results;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) return results;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(message, "s", &key) < 0) break;
        const std::string name = key != nullptr ? key : "";
        const char* text = nullptr;
        std::uint32_t number = 0;
        if ((name == "session_handle" || name == "restore_token") && sd_bus_message_read(message, "v", "s", &text) >= 0) {
            (name == "session_handle" ? results.session_handle : results.restore_token) = text != nullptr ? text : "";
        } else if (name == "devices" && sd_bus_message_read(message, "v", "u", &number) >= 0) {
            results.devices = number;
        } else if (sd_bus_message_skip(message, "v") < 0) {
            break;
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return results;
}

struct Answer {
    std::uint32_t response = 2;
    Results results;
};

int on_response(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* answer = static_cast<std::optional<Answer>*>(data);
    Answer got;
    if (sd_bus_message_read(message, "u", &got.response) >= 0) got.results = read_results(message);
    *answer = std::move(got);
    return 0;
}

class Portal {
public:
    Portal(std::unique_ptr<Bus> bus, const std::atomic<bool>* cancelled) : bus_(std::move(bus)), cancelled_(cancelled) {}

    std::uint32_t version() {
        auto get = bus_->new_call(portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get");
        std::uint32_t value = 0;
        if (!get || sd_bus_message_append(get->get(), "ss", portal_interface, "version") < 0) return 0;
        auto reply = bus_->call(get->get());
        if (!reply || sd_bus_message_read(reply->get(), "v", "u", &value) < 0) return 0;
        return value;
    }

    // Calls member with what fill appends after the leading arguments, then waits for the request's
    // Response signal. The match is made before the call, so that no answer is missed.
    Result<Answer> request(const char* member, const std::function<int(sd_bus_message*, const std::string&)>& fill,
                           std::chrono::milliseconds limit) {
        const std::string token = next_token();
        const std::string path = std::string(portal_path) + "/request/" + request_path_sender(bus_->unique_name()) +
                                 "/" + token;
        std::optional<Answer> answer;
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(bus_->get(), &slot, portal_name, path.c_str(), "org.freedesktop.portal.Request",
                                "Response", on_response, &answer) < 0) {
            return Error{"cannot watch the portal's answer"};
        }
        const SlotPtr watch(slot);
        const dbus::MessagePtr call = TRY(bus_->new_call(portal_name, portal_path, portal_interface, member));
        if (fill(call.get(), token) < 0) return Error{std::string("cannot build ") + member};
        auto reply = bus_->call(call.get());
        if (!reply) return Error{std::string(member) + ": " + reply.error().message};
        const auto given_up = [this] { return cancelled_ != nullptr && cancelled_->load(); };
        if (!bus_->wait_until([&] { return answer.has_value() || given_up(); }, limit)) {
            return Error{std::string(member) + ": no answer from the portal", ErrorKind::timed_out};
        }
        if (!answer) return Error{std::string(member) + ": given up, the agent is stopping", ErrorKind::cancelled};
        return *answer;
    }

    std::unique_ptr<Bus> take_bus() { return std::move(bus_); }

private:
    std::unique_ptr<Bus> bus_;
    const std::atomic<bool>* cancelled_;
};

int append_handle_token(sd_bus_message* message, const std::string& token) {
    return sd_bus_message_append(message, "{sv}", "handle_token", "s", token.c_str());
}

std::optional<std::string> read_token(const fs::path& file) {
    std::ifstream in(file);
    std::string token;
    if (!in || !std::getline(in, token) || token.empty()) return std::nullopt;
    return token;
}

void write_token(const fs::path& file, const std::string& token) {
    if (const auto written = write_private_file(file, token + "\n"); !written) {
        log_error("portal: cannot keep the permission's token: " + written.error().message);
    }
}

}  // namespace

std::string request_path_sender(const std::string& unique_name) {
    std::string sender = unique_name.starts_with(':') ? unique_name.substr(1) : unique_name;
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return sender;
}

fs::path default_token_file() {
    return xdg_config_home().value_or(fs::path(".config")) / "tovarek" / "portal-restore-token";
}

bool portal_offers_remote_desktop() {
    auto bus = Bus::open_session();
    if (!bus) return false;
    auto get = (*bus)->new_call(portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get");
    if (!get || sd_bus_message_append(get->get(), "ss", portal_interface, "AvailableDeviceTypes") < 0) return false;
    auto reply = (*bus)->call(get->get(), 10s);  // the bus may have to start the portal first
    std::uint32_t types = 0;
    if (!reply || sd_bus_message_read(reply->get(), "v", "u", &types) < 0) return false;
    return (types & pointer_device) != 0;
}

PortalOutcome open_portal(const PortalRequest& request) {
    PortalOutcome outcome;
    auto bus = Bus::open_session();
    if (!bus) {
        outcome.error = bus.error().message;
        return outcome;
    }
    Portal portal(std::move(*bus), request.cancelled);
    const bool can_persist = portal.version() >= 2;

    const auto refused = [&](const char* step, const Answer& answer) {
        outcome.refusal = answer.response == 1 ? PortalRefusal::user : PortalRefusal::other;
        outcome.error = std::string(step) + (answer.response == 1 ? ": the user declined" : ": the portal refused");
        return std::move(outcome);
    };

    auto created = portal.request(
        "CreateSession",
        [](sd_bus_message* m, const std::string& token) {
            int r = sd_bus_message_open_container(m, 'a', "{sv}");
            if (r >= 0) r = append_handle_token(m, token);
            if (r >= 0) r = sd_bus_message_append(m, "{sv}", "session_handle_token", "s", next_token().c_str());
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r;
        },
        30s);
    if (!created) {
        outcome.error = created.error().message;
        return outcome;
    }
    if (created->response != 0 || !created->results.session_handle) return refused("CreateSession", *created);
    const std::string session = *created->results.session_handle;

    const std::optional<std::string> restore = can_persist ? read_token(request.token_file) : std::nullopt;
    auto selected = portal.request(
        "SelectDevices",
        [&](sd_bus_message* m, const std::string& token) {
            int r = sd_bus_message_append(m, "o", session.c_str());
            if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
            if (r >= 0) r = append_handle_token(m, token);
            if (r >= 0) r = sd_bus_message_append(m, "{sv}", "types", "u", keyboard_device | pointer_device);
            if (r >= 0 && can_persist) r = sd_bus_message_append(m, "{sv}", "persist_mode", "u", persist_until_revoked);
            if (r >= 0 && restore) r = sd_bus_message_append(m, "{sv}", "restore_token", "s", restore->c_str());
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r;
        },
        30s);
    if (!selected) {
        outcome.error = selected.error().message;
        return outcome;
    }
    if (selected->response != 0) return refused("SelectDevices", *selected);

    if (request.on_waiting) request.on_waiting();
    auto started = portal.request(
        "Start",
        [&](sd_bus_message* m, const std::string& token) {
            int r = sd_bus_message_append(m, "os", session.c_str(), "");
            if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
            if (r >= 0) r = append_handle_token(m, token);
            if (r >= 0) r = sd_bus_message_close_container(m);
            return r;
        },
        request.answer_limit);
    if (!started) {
        outcome.error = started.error().message;
        return outcome;
    }
    if (started->response != 0) return refused("Start", *started);
    if (started->results.devices && (*started->results.devices & pointer_device) == 0) {
        outcome.refusal = PortalRefusal::user;
        outcome.error = "Start: the pointer was not allowed";
        return outcome;
    }
    if (started->results.restore_token && !started->results.restore_token->empty()) {
        write_token(request.token_file, *started->results.restore_token);
        outcome.persisted = true;
    }
    outcome.session = std::make_unique<RemoteDesktop>(portal.take_bus(), Service::portal, session);
    return outcome;
}

}  // namespace tovarek::platform::remote_desktop
