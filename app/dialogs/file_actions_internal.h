// Test seams of the file actions: a drop and the saves without their dialogs.
#pragma once

#include <string>

#include "app/dialogs/file_actions.h"

namespace cvl {

// The first dropped path becomes the pending file; the others are ignored.
void acceptDroppedFiles(App& app, int count, const char** paths);

// Writes the project or the structure keys of `app.config` to `path` and
// logs the outcome; a failed save keeps the previous file.
void saveProjectTo(App& app, const std::string& path);
void saveStructureTo(App& app, const std::string& path);

} // namespace cvl
