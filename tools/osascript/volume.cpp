#include "osascript/volume.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/process.h"

namespace tovarek::helper {
namespace {

constexpr const char* default_sink = "@DEFAULT_SINK@";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool perform_volume(VolumeCommand command, std::string& error) {
    // pactl translates its answer; the query below reads the untranslated one.
    ::setenv("LC_ALL", "C", 1);
    if (command == VolumeCommand::query_muted) {
        const auto output = run_child({"pactl", "get-sink-mute", default_sink}, ChildStreams::capture_output);
        if (!output) {
            const bool missing = output.error().message == cannot_run("pactl");
            error = missing ? "cannot run pactl" : "pactl could not read the mute state";
            return false;
        }
        const std::string_view answer = trimmed(*output);
        if (answer != "Mute: yes" && answer != "Mute: no") {
            error = "unexpected answer from pactl";
            return false;
        }
        std::fputs(answer == "Mute: yes" ? "true\n" : "false\n", stdout);
        return std::fflush(stdout) == 0;
    }
    const char* state = command == VolumeCommand::mute ? "1" : "0";
    const auto changed = run_child({"pactl", "set-sink-mute", default_sink, state}, ChildStreams::capture_output);
    if (!changed) {
        const bool missing = changed.error().message == cannot_run("pactl");
        error = missing ? "cannot run pactl" : "pactl could not change the mute state";
        return false;
    }
    return true;
}

}  // namespace tovarek::helper
