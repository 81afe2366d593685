// Linux: the input workers' scheduling hint, the same on both input routes.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "platform/input_device.h"

namespace tovarek::platform {
namespace {

// The kernel's struct sched_attr (its own header clashes with glibc's <sched.h>).
struct SchedAttr {
    std::uint32_t size = sizeof(SchedAttr);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0;
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
    std::uint32_t util_min = 0;
    std::uint32_t util_max = 0;
};

}  // namespace

void prepare_input_thread() {
    // A short time slice (Linux 6.12 and later, allowed to any process): the scheduler then lets
    // the woken worker run before a busy program's longer slice is over, instead of after it.
    // The worker runs for microseconds per message, so a short slice costs it nothing. The
    // policy and nice value are kept as they are; older kernels ignore the slice.
    constexpr std::uint64_t slice_ns = 100'000;
    SchedAttr attr;
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return;
    if (attr.policy != SCHED_OTHER) return;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = slice_ns;
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

}  // namespace tovarek::platform
