// tovarek-load: the phones and the X observer of the end-to-end benchmarks.
//   tovarek-load pointer RATE_HZ SECONDS [AGENT_PID [second-phone]]
//   tovarek-load flood SECONDS [AGENT_PID]
//   tovarek-load scale PHONES RATE_HZ SECONDS [AGENT_PID]
//   tovarek-load typing
//   tovarek-load idle AGENT_PID SECONDS PHONES[,PHONES...]
//   tovarek-load startup AGENT_PATH RUNS
// Figures go to standard output as "name: value unit"; diagnostics to standard error.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "scenarios.h"

namespace {

int usage() {
    std::fputs("usage: tovarek-load pointer RATE SECONDS [PID [second-phone]] | flood SECONDS [PID] |\n"
               "       scale PHONES RATE SECONDS [PID] | typing |\n"
               "       idle PID SECONDS COUNTS | startup AGENT RUNS\n",
               stderr);
    return 2;
}

std::vector<int> counts(const std::string& list) {
    std::vector<int> out;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
    return out;
}

pid_t optional_pid(const std::vector<std::string>& args, std::size_t index) {
    return index < args.size() ? static_cast<pid_t>(std::stol(args[index])) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    try {
        const std::string& what = args[0];
        if (what == "pointer" && (args.size() == 3 || args.size() == 4 ||
                                  (args.size() == 5 && args[4] == "second-phone"))) {
            bench::pointer_latency(std::stod(args[1]), std::stod(args[2]), optional_pid(args, 3), args.size() == 5);
        } else if (what == "flood" && (args.size() == 2 || args.size() == 3)) {
            bench::pointer_flood(std::stod(args[1]), optional_pid(args, 2));
        } else if (what == "scale" && (args.size() == 4 || args.size() == 5)) {
            bench::pointer_scale(std::stoi(args[1]), std::stod(args[2]), std::stod(args[3]), optional_pid(args, 4));
        } else if (what == "typing" && args.size() == 1) {
            bench::typing();
        } else if (what == "idle" && args.size() == 4) {
            bench::idle(static_cast<pid_t>(std::stol(args[1])), counts(args[3]), std::stod(args[2]));
        } else if (what == "startup" && args.size() == 3) {
            bench::startup(args[1], std::stoi(args[2]));
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tovarek-load %s: %s\n", args[0].c_str(), error.what());
        return 1;
    }
    return 0;
}
