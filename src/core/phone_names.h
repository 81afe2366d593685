#pragma once

// Names that tell phones apart: two phones of one model and browser say the same name in their
// hellos, and the window's lists would show identical rows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarek {

// The name a phone is shown by: wanted (cut as the phone book cuts names) when no other phone
// has it, else wanted followed by " 2", " 3", ..., the first number no other phone has, wanted
// cut short where the number would not fit. own is the name the phone had when last seen: it is
// kept while it is wanted or a numbered form of it and no other phone has it, so that a phone
// that comes back keeps its number, and never gets one for itself.
std::string distinct_name(std::string_view wanted, std::optional<std::string_view> own,
                          const std::vector<std::string>& others);

// Whether name is wanted or a numbered form of it that distinct_name could have given.
bool named_after(std::string_view name, std::string_view wanted);

}  // namespace tovarek
