// libFuzzer harness: a project or structure file of any bytes, once read and
// saved, reads back without a message and saves to the same text.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "jobs/config_keys.h"
#include "jobs/project_files.h"

using namespace cvl;

namespace {

// The readers take a path: one scratch file per process, removed at exit,
// in memory where there is a folder for it (a disk makes each run slow).
struct Scratch {
    std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/corvel-fuzz-" +
                       std::to_string(::getpid()) + ".corvel";
    ~Scratch() { ::unlink(path.c_str()); }
};

const std::string& scratch()
{
    static const Scratch file;
    return file.path;
}

void write(const std::string& bytes)
{
    std::ofstream(scratch(), std::ios::binary | std::ios::trunc) << bytes;
}

void check(std::vector<std::string> (*load)(JobConfig&, const std::string&), std::string (*text)(const JobConfig&),
           const std::string& bytes)
{
    write(bytes);
    JobConfig first;
    load(first, scratch());
    const std::string saved = text(first);
    write(saved);
    JobConfig second;
    if (!load(second, scratch()).empty() || text(second) != saved) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(loadProjectFile, configText, bytes);
    check(loadStructureFile, structureText, bytes);
    return 0;
}
