#include "reference.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "path.h"
#include "phones.h"

namespace bench {
namespace {

// The number after "name": in a pointer_move frame; 0 when it is missing.
double number_after(std::string_view frame, std::string_view name) {
    const auto at = frame.find(name);
    if (at == std::string_view::npos) return 0;
    const std::string rest(frame.substr(at + name.size()));
    return std::strtod(rest.c_str(), nullptr);
}

std::int16_t clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

struct ReferenceServer {
    xcb_connection_t* x = nullptr;
    PointerModel model;
    FrameServerHandle frames;

    // On the frame server's one thread: the same XTest request and flush the agent's worker sends.
    void post(std::string_view frame) {
        const double dx = number_after(frame, "\"dx\":");
        const double dy = number_after(frame, "\"dy\":");
        if (!model.step({dx, dy})) return;
        xcb_test_fake_input(x, XCB_MOTION_NOTIFY, 1 /* relative */, XCB_CURRENT_TIME, XCB_NONE, clamp16(model.ix),
                            clamp16(model.iy), 0);
        xcb_flush(x);
    }
};

void ReferenceServerDeleter::operator()(ReferenceServer* server) const {
    server->frames.reset();  // joins the thread that posts before the connection goes
    if (server->x != nullptr) xcb_disconnect(server->x);
    delete server;
}

ReferenceServerHandle start_reference_server() {
    ReferenceServerHandle server(new ReferenceServer);
    server->x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(server->x)) throw std::runtime_error("cannot open the X display");
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(server->x, &xcb_test_id);
    if (xtest == nullptr || !xtest->present) throw std::runtime_error("the X server has no XTEST extension");
    server->frames = start_frame_server([s = server.get()](std::string_view frame) { s->post(frame); });
    return server;
}

std::uint16_t reference_port(const ReferenceServer& server) { return frame_port(*server.frames); }

}  // namespace bench
