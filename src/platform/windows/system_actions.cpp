#include "platform/windows/system_actions.h"

namespace tovarek::windows {
namespace {

constexpr VirtualKey vk_tab = 0x09, vk_shift = 0x10, vk_menu = 0x12, vk_lwin = 0x5B, vk_volume_mute = 0xAD,
                     vk_volume_down = 0xAE, vk_volume_up = 0xAF, vk_media_next = 0xB0, vk_media_previous = 0xB1,
                     vk_media_play_pause = 0xB3;

SystemActionPlan keys(std::vector<VirtualKey> modifiers, VirtualKey key) {
    return {SystemActionPlan::Kind::keys, std::move(modifiers), key};
}

SystemActionPlan only(SystemActionPlan::Kind kind) { return {kind, {}, 0}; }

}  // namespace

SystemActionPlan system_action_plan(SystemAction action, std::uint32_t windows_build) {
    using Kind = SystemActionPlan::Kind;
    switch (action) {
    case SystemAction::mission_control: return keys({vk_lwin}, vk_tab);
    case SystemAction::spotlight: return keys({vk_lwin}, 'S');
    case SystemAction::screenshot: return only(Kind::screenshot);
    case SystemAction::dictation: return keys({vk_lwin}, 'H');
    case SystemAction::do_not_disturb: return keys({vk_lwin}, windows_build >= first_windows_11_build ? 'N' : 'A');
    case SystemAction::app_switch_next: return keys({vk_menu}, vk_tab);
    case SystemAction::app_switch_previous: return keys({vk_menu, vk_shift}, vk_tab);
    case SystemAction::volume_up: return keys({}, vk_volume_up);
    case SystemAction::volume_down: return keys({}, vk_volume_down);
    case SystemAction::volume_mute: return keys({}, vk_volume_mute);
    case SystemAction::brightness_up: return only(Kind::brightness_up);
    case SystemAction::brightness_down: return only(Kind::brightness_down);
    case SystemAction::media_play_pause: return keys({}, vk_media_play_pause);
    case SystemAction::media_next: return keys({}, vk_media_next);
    case SystemAction::media_previous: return keys({}, vk_media_previous);
    }
    return keys({}, 0);
}

}  // namespace tovarek::windows
