#pragma once

// A remote-desktop session through the desktop portal (org.freedesktop.portal.RemoteDesktop):
// the portal shows its dialog once; where it supports remembering the answer (interface version
// 2, xdg-desktop-portal 1.15 and later with a backend that implements it), the token it hands
// back is kept and offered next time, so that the dialog is not shown again.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "platform/remote_desktop/remote_desktop.h"

namespace tovarek::platform::remote_desktop {

// Whether the portal on the session bus has the remote desktop interface (it is started on demand
// by the bus), with the pointer among its devices.
bool portal_offers_remote_desktop();

struct PortalRequest {
    // Where the token of a remembered permission is kept between runs.
    std::filesystem::path token_file;
    // Told before the dialog may show and after it was answered, for the window.
    std::function<void()> on_waiting;
    // How long the user has to answer.
    std::chrono::milliseconds answer_limit = std::chrono::seconds(120);
};

// Where the portal's answer is, if it refused.
enum class PortalRefusal { none, user, other };

struct PortalOutcome {
    std::unique_ptr<RemoteDesktop> session;  // null when refused or failed
    PortalRefusal refusal = PortalRefusal::none;
    std::string error;      // what went wrong, for the log
    bool persisted = false; // the portal gave a token for next time
};

// Creates the session, selects the pointer and keyboard and starts it (the step that may ask).
PortalOutcome open_portal(const PortalRequest& request);

// $XDG_CONFIG_HOME/tovarek/portal-restore-token, or under ~/.config.
std::filesystem::path default_token_file();

// The unique bus name as the portal writes it into request paths: ":1.42" becomes "1_42".
std::string request_path_sender(const std::string& unique_name);

}  // namespace tovarek::platform::remote_desktop
