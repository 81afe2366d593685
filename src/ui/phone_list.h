#pragma once

#include <optional>

#include "core/shared_state.h"
#include "ui/widgets.h"

namespace tovarek {

// The phones connected now, each with "Disconnect", and the phones remembered for good, each
// with "Forget" (the ones of the phone app "remembered by address"); above them what went wrong
// with the file of remembered phones. Nothing when there is nothing to list; whether anything
// was drawn. Window thread only.
// confirming_forget: the remembered phone whose Forget was clicked, asked about once more.
bool phone_list(const DrawContext& ui, SharedState& shared, std::optional<Phone>& confirming_forget);

}  // namespace tovarek
