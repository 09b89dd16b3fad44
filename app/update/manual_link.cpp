/*
 * Chooses where the manual opens: the local page for the clamped language when that file exists,
 * else the web site's copy.
 */
#include "app/update/manual_link.h"

#include <algorithm>
#include <filesystem>

#include "app/panels/translate.h"

namespace cvl {

std::string manualTarget(const std::string& exeDir, int language, const std::string& site)
{
    // Out-of-range values are clamped: for example, 9 picks the last entry and -1 the first.
    const int index = std::clamp(language, 0, int(kUiLanguages.size()) - 1);
    const std::string page = std::string(kUiLanguages[size_t(index)].code) + ".html";
    std::error_code ec;
    if (!exeDir.empty()) {
        const std::filesystem::path local = std::filesystem::path(exeDir) / "manual" / page;
        if (std::filesystem::is_regular_file(local, ec)) return local.string();
    }
    return site + "/manual/" + page;
}

} // namespace cvl
