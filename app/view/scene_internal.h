// Test seam of the 3-D view.
#pragma once

namespace cvl::internal {

// Off: every frame draws the whole scene (to compare with the kept picture).
extern bool sceneCacheEnabled;

} // namespace cvl::internal
