// The credits list against the program as built: every library it needs is
// listed, nothing it does not use is, and each listed part's licence text lies
// in licencias/ beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "app/update/third_party.h"
#include "support/elf_names.h"

using namespace cvl;

namespace {

const std::string buildDir = CVL_BUILD_DIR;

// The part that lists this library ("libgmp.so.10" under "libgmp.so"); null when none does.
const ThirdPartyPart* listing(const std::string& library)
{
    for (const ThirdPartyPart& part : kThirdPartyParts)
        for (const char* mark : part.marks)
            if (part.use == PartUse::Linked && mark && library.rfind(std::string(mark) + ".", 0) == 0)
                return &part;
    return nullptr;
}

TEST(ThirdParty, TheListNamesExactlyWhatTheProgramLinksAndCompilesIn)
{
    const test::ElfNames program = test::readElfNames(buildDir + "/corvel");
    if (program.needed.empty()) GTEST_SKIP() << "no program built in " << buildDir;
    std::set<const ThirdPartyPart*> seen;
    for (const std::string& library : program.needed) {
        const ThirdPartyPart* part = listing(library);
        EXPECT_NE(part, nullptr) << library << " is linked but not listed";
        seen.insert(part);
    }
    for (const ThirdPartyPart& part : kThirdPartyParts) {
        SCOPED_TRACE(part.name);
        if (part.use == PartUse::Linked) {
            EXPECT_TRUE(seen.count(&part)) << "listed but not linked";
        }
        if (part.use == PartUse::CompiledIn) {
            ASSERT_NE(part.marks[0], nullptr);
            EXPECT_NE(program.symbols.find(part.marks[0]), std::string::npos) << "listed but not compiled in";
        }
    }
}

TEST(ThirdParty, EachListedPartHasItsLicenceTextAndNoOtherTextIsThere)
{
    const std::filesystem::path folder = std::filesystem::path(buildDir) / "licencias";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) GTEST_SKIP() << "no licence folder in " << buildDir;
    std::set<std::string> listed, present;
    for (const ThirdPartyPart& part : kThirdPartyParts)
        listed.insert(std::string(part.licenceFile) + ".txt");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        present.insert(entry.path().filename().string());
    EXPECT_EQ(present, listed);
}

} // namespace
