#include <cstdio>
#include <system_error>

#include "core/shared_state.h"
#include "core/startup.h"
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
        std::fprintf(stderr, "failed to spawn thread: %s\n", error.what());
        return 1;
    }

    if (const auto error = run_window(std::move(state))) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        return 1;
    }
    return 0;
}
