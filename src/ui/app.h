#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/input_route.h"
#include "ui/autostart_checkbox.h"
#include "ui/fonts.h"
#include "ui/notice.h"
#include "ui/snapshot.h"
#include "ui/texture.h"

namespace tovarek {

// What the panel shows that other threads and the system change. The window draws a frame
// when it differs from what the last frame showed, or when the user does something.
struct Scene {
    PanelSnapshot panel;                  // with the input permission as the notice's cue
    PermissionNotices permission_notices; // which notice each permission gets
    platform::StartAtLoginStatus start_at_login = platform::StartAtLoginStatus::off;
    std::vector<std::string> route_status{};  // what the input route's lines say
    std::optional<std::uint64_t> prompt;  // the request the approval prompt asks about
    // The page's address with its one-time secret; absent without a local address.
    std::optional<std::string> pairing_address;
    std::uint64_t connected_version = 0;   // the list of connected phones
    std::uint64_t remembered_version = 0;  // the remembered phones and the file's problem

    bool operator==(const Scene&) const = default;
};

// The window's application object: made once the window and its OpenGL context exist,
// drawn every frame, released (texture included) when the window closes.
struct WindowApp {
    SharedState shared;                  // the window's copy; shares server_ready and local_ips
    std::optional<Texture> header_icon;  // absent when the embedded header image does not decode
    FontBook fonts;
    float coords_per_point = 1.0f;       // ImGui coordinates per point
    StartAtLogin start_at_login = read_start_at_login();  // asked of the system when the window opens
    PermissionWatch permissions;         // what the notices show
    platform::InputRoute* input = nullptr;  // the run's input route, asked whether input is allowed
    std::optional<Scene> drawn;          // what the latest frame showed
    std::string refresh_report;          // what the latest click of "Refresh IP" found
};

// The application factory: bakes the fonts and uploads the header image, once.
// Needs the window's ImGui and OpenGL contexts current.
WindowApp make_app(SharedState state, platform::InputRoute& input, float pixels_per_point, float coords_per_point);

// The scene as it is now: the shared state read under its locks, the permissions as the
// system last answered.
Scene current_scene(const WindowApp& app);

// Asks the system again, when the permission watch says so, about the permissions and about
// starting at login. Window thread only.
void ask_system_when_due(WindowApp& app);

// One frame between ImGui::NewFrame and ImGui::Render: the system asked again when due,
// the style, then the panel of the current scene, which becomes app.drawn.
void update_frame(WindowApp& app);

}  // namespace tovarek
