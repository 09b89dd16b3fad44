// STL files: any text or binary STL in, binary STL out.
#pragma once

#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// Regular files only, at most 512 MB; throws a Spanish message on failure.
std::vector<Tri> readStl(const std::string& path);

// The whole binary file: header cut to 79 bytes, count, one record per triangle.
std::string stlBytes(const Mesh& mesh, const std::string& header);

// Replaces the file whole (see atomic_file.h); throws
// "No se puede escribir: " + path + " (cause)" and the old file stays.
void writeStl(const std::string& path, const Mesh& mesh, const std::string& header);

} // namespace cvl
