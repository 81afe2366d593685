#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "core/config_home.h"
#include "core/descriptors.h"
#include "core/log.h"
#include "core/shared_state.h"
#include "platform/environment.h"
#include "platform/input_route.h"
#include "platform/instance_lock.h"
#include "presence/addresses.h"
#include "ui/window.h"

int main(int argc, char** argv) {
    using namespace tovarek;
    // --pair: also print the page's address with a pairing secret, and its QR code, for a
    // machine whose screen nobody sees (scripts/run-agent passes it on a virtual display).
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    const CommandLine command = parse_command_line(arguments);
    switch (command.action) {
    case CommandLine::Action::help:
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::fputs(version_text().c_str(), stdout);
        return 0;
    case CommandLine::Action::wrong:
        std::fputs(("tovarek: " + command.problem + "\n\n" + usage_text()).c_str(), stderr);
        return 2;
    case CommandLine::Action::run:
        break;
    }
    const bool print_pairing = command.print_pairing;
    platform::prepare_environment();
    raise_descriptor_limit();

    // A second agent would only fight the first over the ports and sit at "Preparing".
    const auto instance = platform::lock_single_instance();
    if (!instance) {
        log_error("Could not check for another running Tovarek, starting anyway: " + instance.error().message);
    } else if (!*instance) {
        // The user started it to see it: the running agent's window comes to the front.
        if (platform::ask_running_instance_to_show()) {
            log_error("Tovarek is already running for this user; its window was brought to the front.");
        } else {
            log_error("Tovarek is already running for this user; this start does nothing.");
        }
        return 0;
    }

    // The way input goes, for the window to show and the workers to post through; what it
    // holds ends with the last of them.
    const std::shared_ptr<platform::InputRoute> input = platform::open_input_route();

    SharedState state(device_name_from(query_host_name()), collect_local_ipv4s());
    // Phones let in for good are kept in the user's configuration folder.
    if (const auto folder = config_folder()) {
        state.phones = std::make_shared<PhoneBook>(*folder / "phones");
        state.phones->load();
    } else {
        log_error("No HOME folder: phones are remembered for this run only.");
    }
    std::optional<NetworkSide> network;
    try {
        network.emplace(state, input);
    } catch (const std::system_error& error) {
        log_error(std::string("failed to spawn thread: ") + error.what());
        return 1;
    }

    const Result<void> shown =
        run_window(std::move(state), *input, instance && *instance ? instance->get() : nullptr, print_pairing);
    // Closing the window ends the agent: every thread is stopped and joined, and a child
    // process still running is ended rather than waited for.
    network->stop();
    if (!shown) {
        log_error("Error: " + shown.error().message);
        return 1;
    }
    return 0;
}
