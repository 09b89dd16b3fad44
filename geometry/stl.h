// STL files: any text or binary STL in, binary STL out.
#pragma once

#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

std::vector<Tri> readStl(const std::string& path);
void writeStl(const std::string& path, const Mesh& mesh, const std::string& header);

} // namespace cvl
