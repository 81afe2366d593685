#pragma once

// Which notice a missing permission gets, and its words: plain functions, so that the unit tests
// run them on every system.

#include <string_view>

#include "platform/permissions.h"

namespace tovarek {

enum class PermissionNotice {
    none,              // allowed
    missing,           // never allowed to this build, or switched off before this run
    switched_off,      // allowed earlier in this run, and no longer
    lost_with_update,  // allowed to an earlier build; the system does not know this one
};

// allowed_now: the system's answer; allowed_earlier: it answered yes before in this run;
// allowed_to_other_build: the agent remembers the permission given to another build.
PermissionNotice permission_notice_for(bool allowed_now, bool allowed_earlier, bool allowed_to_other_build);

struct PermissionNoticeTexts {
    std::string_view heading;
    std::string_view explanation;
    const char* button;  // opens the permission's list in the system's settings
};

// The words of a notice other than none.
PermissionNoticeTexts permission_notice_texts(platform::Permission permission, PermissionNotice notice);

}  // namespace tovarek
