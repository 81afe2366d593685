#include <system_error>

#include "core/log.h"
#include "core/shared_state.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "presence/addresses.h"
#include "ui/window.h"

int main() {
    using namespace tovarek;
    platform::prepare_environment();

    SharedState state(device_name_from(query_host_name()), collect_local_ipv4s());
    try {
        start_server_thread(state);
    } catch (const std::system_error& error) {
        log_error(std::string("failed to spawn thread: ") + error.what());
        return 1;
    }

    if (const auto error = run_window(std::move(state))) {
        log_error("Error: " + *error);
        return 1;
    }
    return 0;
}
