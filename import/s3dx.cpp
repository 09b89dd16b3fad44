#include "import/s3dx.h"

#include <stdexcept>

namespace cvl {

std::vector<Tri> importS3dx(const std::string& path, S3dxInfo&)
{
    throw std::runtime_error("Esta versión todavía no lee archivos de diseño Shape3d: " + path);
}

} // namespace cvl
