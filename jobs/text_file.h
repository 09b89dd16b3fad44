// Whole-file text output for the export.
#pragma once

#include <string>

namespace cvl {

// Writes the bytes as they are (no newline translation), replacing the file
// whole; throws "No se puede escribir: " + path + " (cause)" on failure, and
// the old file stays.
void writeTextFile(const std::string& path, const std::string& text);

} // namespace cvl
