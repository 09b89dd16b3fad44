// The editor of one round plug (leash or vent) in the fins panel.
#pragma once

#include "geometry/records.h"

namespace cvl {

// Widgets scoped by `label` (translated by the caller), so two editors with
// the same field labels keep apart. Sets `changed` when anything changed.
void plugEditor(bool& changed, const char* label, PlugSpec& plug);

} // namespace cvl
