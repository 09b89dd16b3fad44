/*
 * Writes text to a path through replaceFile, replacing the file whole.
 */
#include "jobs/text_file.h"

#include "geometry/atomic_file.h"

namespace cvl {

void writeTextFile(const std::string& path, const std::string& text)
{
    replaceFile(path, text);
}

} // namespace cvl
