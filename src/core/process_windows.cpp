// Windows: the agent starts no helper programs there (the seam posts everything itself), so every
// child program is reported as missing, which the callers already handle.
#include "core/process.h"

namespace tovarek {

Result<std::string> run_child(const std::vector<std::string>& argv, ChildStreams, const ChildWatch&) {
    return Error{cannot_run(argv.empty() ? std::string() : argv.front()), ErrorKind::not_found};
}

Result<ChildExit> run_child_for_output(const std::vector<std::string>& argv, const ChildWatch&) {
    return Error{cannot_run(argv.empty() ? std::string() : argv.front()), ErrorKind::not_found};
}

NoNewChildren::~NoNewChildren() = default;

NoNewChildren end_children(std::chrono::milliseconds) { return {}; }

}  // namespace tovarek
