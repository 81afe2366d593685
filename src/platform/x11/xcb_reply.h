#pragma once

#include <cstdlib>
#include <memory>

namespace tovarek::platform::x11 {

// An XCB reply, which the caller frees with free().
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, FreeReply>;

}  // namespace tovarek::platform::x11
