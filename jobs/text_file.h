// Whole-file text output for the export.
#pragma once

#include <string>

namespace cvl {

// Writes the bytes as they are (no newline translation); throws
// "No se puede escribir: " + path when opening, writing or closing fails.
void writeTextFile(const std::string& path, const std::string& text);

} // namespace cvl
