#pragma once

#include <optional>

#include "core/shared_state.h"
#include "ui/autostart_checkbox.h"
#include "ui/fonts.h"
#include "ui/notice.h"
#include "ui/texture.h"

namespace tovarek {

// The window's application object: made once the window and its OpenGL context exist,
// drawn every frame, released (texture included) when the window closes.
struct WindowApp {
    SharedState shared;                  // the window's copy; shares server_ready and local_ips
    std::optional<Texture> header_icon;  // absent when the embedded header image does not decode
    Fonts fonts;
    float coords_per_point = 1.0f;       // ImGui coordinates per point
    StartAtLogin start_at_login = read_start_at_login();  // asked of the system when the window opens
    PermissionWatch permissions;         // what the notices show
};

// The application factory: bakes the fonts and uploads the header image, once.
// Needs the window's ImGui and OpenGL contexts current.
WindowApp make_app(SharedState state, float pixels_per_point, float coords_per_point);

// One frame between ImGui::NewFrame and ImGui::Render: the style, then the panel.
void update_frame(WindowApp& app);

}  // namespace tovarek
