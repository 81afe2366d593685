#include "ui/permission_texts.h"

namespace tovarek {

PermissionNotice permission_notice_for(bool allowed_now, bool allowed_earlier, bool allowed_to_other_build) {
    if (allowed_now) return PermissionNotice::none;
    // In the same run the build is the same: the user switched it off.
    if (allowed_earlier) return PermissionNotice::switched_off;
    if (allowed_to_other_build) return PermissionNotice::lost_with_update;
    return PermissionNotice::missing;
}

PermissionNoticeTexts permission_notice_texts(platform::Permission permission, PermissionNotice notice) {
    using platform::Permission;
    if (permission == Permission::input) {
        constexpr const char* button = "Open Accessibility Settings";
        switch (notice) {
        case PermissionNotice::switched_off:
            return {"Accessibility was switched off",
                    "Pointer and keyboard control stopped: Tovarek is no longer allowed in System Settings > "
                    "Privacy & Security > Accessibility. Switch it on there to go on.",
                    button};
        case PermissionNotice::lost_with_update:
            return {"Allow this version of Tovarek again",
                    "Tovarek was allowed before, but macOS does not recognise this version (it was updated or "
                    "rebuilt), even where the list still shows it switched on. In System Settings > Privacy & "
                    "Security > Accessibility, select Tovarek, remove it with \"-\", then add it again with \"+\" "
                    "and switch it on.",
                    button};
        case PermissionNotice::none:
        case PermissionNotice::missing: break;
        }
        return {"Enable Accessibility",
                "The phone can connect, but pointer and keyboard control will not work until Tovarek is allowed "
                "in System Settings > Privacy & Security > Accessibility.",
                button};
    }
    constexpr const char* button = "Open Screen Recording Settings";
    switch (notice) {
    case PermissionNotice::switched_off:
        return {"Screen Recording was switched off",
                "Screenshots taken from the phone show only the desktop picture again: Tovarek is no longer "
                "allowed in System Settings > Privacy & Security > Screen Recording.",
                button};
    case PermissionNotice::lost_with_update:
        return {"Allow this version of Tovarek again for Screen Recording",
                "Tovarek was allowed before, but macOS does not recognise this version (it was updated or "
                "rebuilt), even where the list still shows it switched on. In System Settings > Privacy & "
                "Security > Screen Recording, select Tovarek, remove it with \"-\", then add it again with \"+\", "
                "switch it on and reopen Tovarek.",
                button};
    case PermissionNotice::none:
    case PermissionNotice::missing: break;
    }
    return {"Enable Screen Recording",
            "Screenshots taken from the phone show only the desktop picture until Tovarek is allowed in System "
            "Settings > Privacy & Security > Screen Recording.",
            button};
}

}  // namespace tovarek
