#pragma once

#include "core/shared_state.h"
#include "ui/widgets.h"

namespace tovarek {

// The phones connected now, each with "Disconnect", and the phones remembered for good, each
// with "Forget" (the ones of the phone app "remembered by address"); above them what went wrong
// with the file of remembered phones. Nothing when there is nothing to list; whether anything
// was drawn. Window thread only.
bool phone_list(const DrawContext& ui, SharedState& shared);

}  // namespace tovarek
