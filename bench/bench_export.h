// The board list and the whole export run shared by the benchmarks that read
// the written piece files back.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "jobs/export_step.h"
#include "jobs/generate_step.h"
#include "jobs/import_step.h"

namespace cvl::bench {

// The boards named on the command line, every real board when none is;
// `flag`, when given, is taken out of the list and reported in `flagSeen`.
inline std::vector<std::string> boardsFromArgs(int argc, char** argv, const char* flag = nullptr,
                                               bool* flagSeen = nullptr)
{
    std::vector<std::string> boards;
    for (int i = 1; i < argc; ++i) {
        if (flag && std::strcmp(argv[i], flag) == 0) *flagSeen = true;
        else boards.push_back(argv[i]);
    }
    if (boards.empty()) boards = allRealBoards();
    return boards;
}

// Imports config.input, generates and exports into a fresh `dir`, as the
// program does; throws as the steps do.
inline void exportBoard(const JobConfig& config, JobResult& result, const std::filesystem::path& dir)
{
    auto quiet = [](const std::string&) {};
    loadBoardStep(config, result, quiet);
    generateStep(config, result, quiet);
    std::filesystem::remove_all(dir);
    exportStep(config, result, dir.string(), quiet);
}

} // namespace cvl::bench
