// What the interface thread does with finished checks: the version block, the
// stored block in settings.ini and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/settings.h"
#include "app/update/update_check_internal.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh App whose settings file lives in its own temporary directory; the
// interface language is reset in both SetUp and TearDown so a test that changes it cannot affect
// the next one.
class VersionBlock : public testing::Test {
protected:
    void SetUp() override
    {
        uiLanguage() = 0;
        app.settingsPath = dir.file("settings.ini");
    }
    void TearDown() override { uiLanguage() = 0; }

    // A check that fetched `document` (or failed, for an empty one) and the
    // frame-loop step that follows it.
    void check(const std::string& document)
    {
        // An empty document stands for a failed fetch by passing false as the success flag.
        publishCheck(*app.update, readVersionDocument(document, !document.empty(), siteRoot()));
        app.pollUpdateStatus();
    }

    Settings stored() const { return readSettingsFile(app.settingsPath, Settings{}); }
    // The temporary directory starts empty, so this is true only once something has saved the
    // settings.
    bool settingsWritten() const { return fs::exists(app.settingsPath); }

    void storeBlock()
    {
        app.settings.blockMin = "1.0.1";
        app.settings.blockUrl = "https://corvel.example/old";
        // Only the first of the four message slots is filled.
        app.settings.blockMsg = {"viejo", "", "", ""};
        app.blocked = true;
        app.saveSettings();
    }

    size_t logCount(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(app.mutex);
        return size_t(std::count(app.logLines.begin(), app.logLines.end(), line));
    }

    test::TempDir dir;
    App app;
};

TEST_F(VersionBlock, AMinimumEqualToThisVersionBlocksNothingAndWritesNothing)
{
    // A minimum equal to the version being run is not newer, so nothing is blocked and nothing is
    // saved.
    check(R"({"version": "1.0.0", "min_version": "1.0.0"})");
    EXPECT_FALSE(app.blocked);
    EXPECT_EQ(app.settings.blockMin, "");
    EXPECT_FALSE(settingsWritten());
}

TEST_F(VersionBlock, ANewerMinimumBlocksAndIsStoredWithItsPageAndMessages)
{
    check(R"({"version": "1.0.1", "min_version": "1.0.1", "message_url": "https://corvel.example/fin",
              "message": {"es": "Actualiza\nya", "en": "Update"}})");
    EXPECT_TRUE(app.blocked);
    const Settings s = stored();
    EXPECT_EQ(s.blockMin, "1.0.1");
    EXPECT_EQ(s.blockUrl, "https://corvel.example/fin");
    // Messages keyed by language land in fixed slots, "es" first and "en" second; the embedded
    // newline is kept.
    EXPECT_EQ(s.blockMsg, (std::array<std::string, 4>{"Actualiza\nya", "Update", "", ""}));
}

TEST_F(VersionBlock, AStoredBlockIsLiftedByASuccessfulCheckWithoutAMinimum)
{
    storeBlock();
    check(R"({"version": "1.0.0"})");
    EXPECT_FALSE(app.blocked);
    EXPECT_EQ(app.settings.blockMin, "");
    EXPECT_EQ(app.settings.blockMsg, (std::array<std::string, 4>{}));
    // A lifted block leaves no block_ keys in the file at all, not even empty ones.
    EXPECT_EQ(test::readFile(app.settingsPath).find("block_"), std::string::npos);
}

TEST_F(VersionBlock, AStoredBlockHoldsWhenTheCheckFails)
{
    storeBlock();
    const std::string before = test::readFile(app.settingsPath);
    check("");
    EXPECT_EQ(app.update->status.load(), Failed);
    EXPECT_TRUE(app.blocked);
    EXPECT_EQ(app.settings.blockMin, "1.0.1");
    // The file is compared byte for byte, so a failed check must not rewrite it even with the same
    // values.
    EXPECT_EQ(test::readFile(app.settingsPath), before);
}

TEST_F(VersionBlock, ABlockDemandedByASecondCheckWithTheSameStatusIsNotMissed)
{
    check(R"({"version": "1.0.1"})");
    EXPECT_FALSE(app.blocked);
    // Both checks end in NewerAvailable, so the block has to be found from the second finished
    // check itself and not from a change of status.
    check(R"({"version": "1.0.1", "min_version": "1.0.1"})");
    EXPECT_EQ(app.update->status.load(), NewerAvailable);
    EXPECT_TRUE(app.blocked);
    EXPECT_EQ(stored().blockMin, "1.0.1");
}

TEST_F(VersionBlock, AFinishedCheckIsHandledOnceHoweverManyFramesFollow)
{
    check(R"({"version": "1.0.1"})");
    // These extra frame steps see no new finished check and log nothing more.
    app.pollUpdateStatus();
    app.pollUpdateStatus();
    EXPECT_EQ(logCount("Hay una versión nueva: 1.0.1"), 1u);
}

TEST_F(VersionBlock, NewVersionsAreLoggedInTheInterfaceLanguageOnlyWhenWanted)
{
    const struct {
        bool notify, manual;
        size_t lines;
    } cases[] = {{true, false, 1}, {false, false, 0}, {false, true, 1}};
    for (const auto& c : cases) {
        // A fresh App per case, so each log starts empty.
        App fresh;
        fresh.settings.notifyUpdates = c.notify;
        fresh.manualCheck = c.manual;
        uiLanguage() = 1;
        publishCheck(*fresh.update, readVersionDocument(R"({"version": "2.0"})", true, siteRoot()));
        fresh.pollUpdateStatus();
        std::lock_guard<std::mutex> lock(fresh.mutex);
        EXPECT_EQ(size_t(std::count(fresh.logLines.begin(), fresh.logLines.end(),
                                    "A new version is available: 2.0")),
                  c.lines)
            << c.notify << c.manual;
    }
}

TEST_F(VersionBlock, ANoticeIsLoggedOnceUntilItChangesWhateverTheNotificationSetting)
{
    app.settings.notifyUpdates = false;
    uiLanguage() = 3;   // no French entry: the first non-empty one, Spanish, is logged
    const std::string first = R"({"version": "1.0.0", "notice": {"es": "uno", "en": "one"}})";
    check(first);
    check(first);
    check(R"({"version": "1.0.0", "notice": "dos"})");
    check(first);
    // The sequence uno, uno, dos, uno logs uno twice because the repeat is skipped and dos in
    // between counts as a change, giving uno 2 and dos 1.
    EXPECT_EQ(logCount("uno"), 2u);
    EXPECT_EQ(logCount("one"), 0u);
    EXPECT_EQ(logCount("dos"), 1u);
}

} // namespace
} // namespace cvl
