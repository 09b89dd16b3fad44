#include "jobs/text_file.h"

#include <cstdio>
#include <stdexcept>

namespace cvl {

void writeTextFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        throw std::runtime_error("No se puede escribir: " + path);
}

} // namespace cvl
