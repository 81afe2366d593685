#include "platform/windows/system_actions.h"

namespace tovarek::windows {
namespace {

SystemActionPlan keys(std::vector<VirtualKey> modifiers, VirtualKey key) {
    return {SystemActionPlan::Kind::keys, std::move(modifiers), key};
}

SystemActionPlan only(SystemActionPlan::Kind kind) { return {kind, {}, 0}; }

}  // namespace

SystemActionPlan system_action_plan(SystemAction action, std::uint32_t windows_build) {
    using Kind = SystemActionPlan::Kind;
    switch (action) {
    case SystemAction::mission_control: return keys({vk::left_windows}, vk::tab);
    case SystemAction::spotlight: return keys({vk::left_windows}, 'S');
    case SystemAction::screenshot: return only(Kind::screenshot);
    case SystemAction::dictation: return keys({vk::left_windows}, 'H');
    case SystemAction::do_not_disturb: return keys({vk::left_windows}, windows_build >= first_windows_11_build ? 'N' : 'A');
    case SystemAction::app_switch_next: return keys({vk::menu}, vk::tab);
    case SystemAction::app_switch_previous: return keys({vk::menu, vk::shift}, vk::tab);
    case SystemAction::volume_up: return keys({}, vk::volume_up);
    case SystemAction::volume_down: return keys({}, vk::volume_down);
    case SystemAction::volume_mute: return keys({}, vk::volume_mute);
    case SystemAction::brightness_up: return only(Kind::brightness_up);
    case SystemAction::brightness_down: return only(Kind::brightness_down);
    case SystemAction::media_play_pause: return keys({}, vk::media_play_pause);
    case SystemAction::media_next: return keys({}, vk::media_next);
    case SystemAction::media_previous: return keys({}, vk::media_previous);
    }
    return keys({}, 0);
}

}  // namespace tovarek::windows
