// Screenshot runs of the whole program under a virtual display.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program/app.h"
#include "app/program/program_internal.h"
#include "app/view/scene_internal.h"
#include "geometry/stl.h"
#include "import/board_fixtures.h"
#include "jobs/project_files.h"
#include "support/process_run.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// readBmp fills the fields from header offsets 2, 18 and 22; they stay zero if the file is shorter
// than 54 bytes or does not start with "BM". rgb assumes 3 bytes per pixel after a 54-byte header.
struct Bmp {
    int width = 0, height = 0;
    size_t fileSize = 0;
    std::string bytes;

    // Red, green, blue of pixel (x, y), y counted from the top.
    std::array<int, 3> rgb(int x, int y) const
    {
        // Each row is padded up to a multiple of 4 bytes. For width 203, 609 bytes become
        // (609+3)&~3 = 612.
        const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
        // Rows are stored bottom to top, so row y from the top is row height-1-y in the file,
        // counted from byte 54.
        const size_t at = 54 + stride * size_t(height - 1 - y) + size_t(x) * 3;
        // Bytes are stored blue, green, red; they are returned as red, green, blue.
        return {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at])};
    }
};

uint32_t le32(const std::string& b, size_t at)
{
    // This reads a little-endian 32-bit value, with byte at first as the lowest byte.
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

Bmp readBmp(const std::string& path)
{
    Bmp bmp;
    bmp.bytes = test::readFile(path);
    // A short file or one without the "BM" mark returns zero width, height and fileSize, so the
    // size checks fail instead of reading past the data.
    if (bmp.bytes.size() < 54 || bmp.bytes.compare(0, 2, "BM") != 0) return bmp;
    bmp.fileSize = le32(bmp.bytes, 2);
    bmp.width = int(le32(bmp.bytes, 18));
    bmp.height = int(le32(bmp.bytes, 22));
    return bmp;
}

// The view's gradient at row y of a picture of `height` rows, 0..255.
std::array<double, 3> background(int y, int height)
{
    const double bottom[3] = {0.055, 0.065, 0.08}, top[3] = {0.12, 0.145, 0.17};
    // t is sampled at pixel centres. For height 150, the bottom row y=149 gives 0.5/150 ≈ 0.003
    // and the top row y=0 gives 149.5/150 ≈ 0.997, so colour runs from bottom to top.
    const double t = (height - 1 - y + 0.5) / height;
    std::array<double, 3> c{};
    // This blends linearly between the two end colours and scales to 0..255 per channel.
    for (int i = 0; i < 3; ++i) c[size_t(i)] = 255 * (bottom[i] + (top[i] - bottom[i]) * t);
    return c;
}

bool isBackground(const Bmp& bmp, int x, int y)
{
    const auto have = bmp.rgb(x, y);
    const auto want = background(y, bmp.height);
    for (int i = 0; i < 3; ++i)
        if (std::abs(have[size_t(i)] - want[size_t(i)]) > 6) return false;
    return true;
}

// Share of the pixels in [x0, x1) x [y0, y1) that are not background.
double drawnShare(const Bmp& bmp, int x0, int y0, int x1, int y1)
{
    int drawn = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) drawn += !isBackground(bmp, x, y);
    // The result is the drawn pixels over the rectangle's area.
    return double(drawn) / ((x1 - x0) * (y1 - y0));
}

struct ViewState {
    // These start values stand out (-2 for selected, -1 for explode), so a run whose afterJoin did
    // not fill them fails the checks.
    int selected = -2;
    float yaw = 0, explode = -1;
    bool bedView = false;
    size_t pieces = 0;
};

// Runs the program in this process; `state` is read after the run.
int runShot(const std::vector<std::string>& args, ViewState* state = nullptr)
{
    ProgramHooks hooks;
    hooks.afterJoin = [&](App& app) {
        // A null state means the caller only wants the exit code.
        if (!state) return;
        state->selected = app.selected;
        state->yaw = app.camera.yaw;
        state->explode = app.explode;
        state->bedView = app.bedView;
        // This is 0 when no model is current, as in the board-only runs.
        state->pieces = app.current ? app.current->split.pieces.size() : 0;
    };
    return runProgram(args, hooks);
}

class ScreenshotRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary folder holding the same parametric board.
        writeStl(board, fixtures::parametricBoard(20, 16, false, 600, 260, 40), "test board");
    }

    test::TempDir dir;
    const std::string board = dir.file("board.stl");
};

TEST_F(ScreenshotRun, BoardOnlyWritesOneBitmapOfTheWindowSizeWithoutGenerating)
{
    const std::string shot = dir.file("a.bmp");
    ViewState state;
    // An odd width: rows are padded.
    ASSERT_EQ(runShot({"--clean", "--board", "only", "--open", board, "--shot", shot, "--size", "203x150",
                       "--select", "0"},
                      &state),
              0);
    const Bmp bmp = readBmp(shot);
    EXPECT_EQ(bmp.width, 203);
    EXPECT_EQ(bmp.height, 150);
    // The file is a 54-byte header plus 150 rows of 612 bytes, the padded width of 203 pixels.
    EXPECT_EQ(bmp.fileSize, 54u + 612u * 150u);
    EXPECT_EQ(bmp.bytes.size(), bmp.fileSize);
    EXPECT_EQ(state.pieces, 0u);
    // In a board-only run there are no pieces, so --select 0 is out of range and leaves selected
    // at -1.
    EXPECT_EQ(state.selected, -1) << "a piece number beyond the pieces selects nothing";
    // x 81..122 and y 60..90 are about the middle fifth of a 203x150 picture.
    EXPECT_GT(drawnShare(bmp, 81, 60, 122, 90), 0.9) << "the board fills the middle";
    // The folder holds only board.stl and a.bmp: one bitmap and no temporaries.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST_F(ScreenshotRun, FramesAreNumberedAndTurnAndSpreadFromFirstToLast)
{
    const std::string shot = dir.file("a.bmp");
    ViewState state;
    ASSERT_EQ(runShot({"--clean", "--board", "only", "--open", board, "--shot", shot, "--size", "96x64",
                       "--frames", "3", "--spin", "360", "--explode", "0", "--explode-to", "1"},
                      &state),
              0);
    // With --frames 3, the names take the shot's stem plus _000, _001 and _002; the plain a.bmp
    // and a fourth frame are not written.
    for (const char* name : {"a_000.bmp", "a_001.bmp", "a_002.bmp"}) {
        const Bmp bmp = readBmp(dir.file(name));
        EXPECT_EQ(bmp.width, 96) << name;
        EXPECT_EQ(bmp.height, 64) << name;
    }
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(dir.file("a_003.bmp")));
    // Two turns of 120 degrees after the first frame; the last frame explodes fully.
    EXPECT_FLOAT_EQ(state.yaw, -35 + 240);
    EXPECT_FLOAT_EQ(state.explode, 1);
    EXPECT_NE(test::readFile(dir.file("a_000.bmp")), test::readFile(dir.file("a_001.bmp")));
}

TEST_F(ScreenshotRun, TopViewAndPieceOnTheBedShowTheGeneratedModel)
{
    const std::string top = dir.file("top.bmp");
    ViewState state;
    // There is no --board only, so the model is generated (pattern none) before the plan-view
    // shot.
    ASSERT_EQ(runShot({"--clean", "--set", "pattern=none", "--open", board, "--shot", top, "--size", "320x200",
                       "--view", "planta"},
                      &state),
              0);
    ASSERT_GT(state.pieces, 1u);
    const Bmp plan = readBmp(top);
    ASSERT_EQ(plan.width, 320);
    // x 128..192 and y 80..120 are the middle fifth of 320x200.
    EXPECT_GT(drawnShare(plan, 128, 80, 192, 120), 0.9) << "the board lies under the middle";
    EXPECT_LT(drawnShare(plan, 0, 0, 320, 10), 0.5) << "little but the floor grid above the board";

    std::string beds[2];
    for (int piece = 0; piece < 2; ++piece) {
        const std::string path = dir.file("bed" + std::to_string(piece) + ".bmp");
        // The same bed view is used with piece 0, then piece 1, selected.
        ASSERT_EQ(runShot({"--clean", "--set", "pattern=none", "--open", board, "--shot", path, "--size",
                           "320x200", "--view", "cama", "--select", std::to_string(piece)},
                          &state),
                  0);
        EXPECT_EQ(state.selected, piece);
        EXPECT_TRUE(state.bedView);
        const Bmp bed = readBmp(path);
        ASSERT_EQ(bed.width, 320);
        EXPECT_GT(drawnShare(bed, 0, 0, 320, 200), 0.05) << "the bed and its piece";
        beds[piece] = bed.bytes;
    }
    // Same bed and camera: only the piece differs.
    EXPECT_NE(beds[0], beds[1]);
}

TEST_F(ScreenshotRun, AViewThatDidNotChangeIsRedrawnFromItsKeptPictureExactly)
{
    // The frame is written five frames after the set-up: from the kept
    // picture by then, unless every frame draws everything.
    std::string shots[2];
    for (bool keep : {true, false}) {
        // This process-wide switch turns the kept picture on or off. shots[true] is the cached run
        // and shots[false] the fully drawn one. It is set back to true after the loop for later
        // tests.
        internal::sceneCacheEnabled = keep;
        const std::string path = dir.file(keep ? "kept.bmp" : "drawn.bmp");
        EXPECT_EQ(runShot({"--clean", "--board", "only", "--open", board, "--shot", path, "--size", "240x180"}), 0);
        shots[keep] = test::readFile(path);
    }
    internal::sceneCacheEnabled = true;
    ASSERT_EQ(readBmp(dir.file("kept.bmp")).width, 240);
    EXPECT_TRUE(shots[0] == shots[1]) << "the kept picture differs from a fresh drawing";
}

// Bitmaps anywhere under `folder`.
int bitmapsUnder(const fs::path& folder)
{
    int n = 0;
    // The search is recursive, so a bitmap written into any subfolder is counted too.
    for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.path().extension() == ".bmp";
    return n;
}

TEST_F(ScreenshotRun, RunsThatCannotFinishEndWithCodeOneSayWhyAndWriteNothing)
{
    // A default JobConfig is saved both as a project and as a structure file; neither names a
    // board.
    JobConfig noBoard;   // names no board
    ASSERT_TRUE(saveProjectFile(noBoard, dir.file("no_board.corvel")));
    ASSERT_TRUE(saveStructureFile(noBoard, dir.file("structure.corvels")));
    // The second line of this file is rejected, and the error must name it as garbled.corvels:2.
    test::writeFile(dir.file("garbled.corvels"), "pattern=voronoi\npattern=zigzag\n");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const std::string exe = CVL_BUILD_DIR "/corvel";
    const std::string shot = dir.file("m.bmp");
    // Each message is a fragment that must appear somewhere in standard error. Most name the file
    // or size at fault; the cases without a board share one phrase.
    const Case cases[] = {
        {"missing board", {exe, "--clean", "--open", dir.file("missing.stl"), "--shot", shot}, "Error: "},
        {"unwritable frame",
         {exe, "--clean", "--board", "only", "--open", board, "--shot", dir.file("no/such/folder.bmp"), "--size",
          "96x64"},
         "no/such/folder.bmp"},
        {"no board named", {exe, "--clean", "--shot", shot}, "ninguna tabla"},
        {"missing project", {exe, "--clean", "--shot", shot, dir.file("missing.corvel")}, "missing.corvel"},
        {"project naming no board", {exe, "--clean", "--shot", shot, dir.file("no_board.corvel")}, "ninguna tabla"},
        {"missing structure", {exe, "--clean", "--shot", shot, dir.file("missing.corvels")}, "missing.corvels"},
        {"structure with a bad value",
         {exe, "--clean", "--shot", shot, dir.file("garbled.corvels")},
         "garbled.corvels:2"},
        {"a structure alone has no board", {exe, "--clean", "--shot", shot, dir.file("structure.corvels")},
         "ninguna tabla"},
        {"too small to capture",
         {exe, "--clean", "--board", "only", "--open", board, "--shot", shot, "--size", "50x50"},
         "50x50"},
        {"too narrow to capture",
         {exe, "--clean", "--board", "only", "--open", board, "--shot", shot, "--size", "63x700"},
         "63x700"},
    };
    // Each case runs the real binary as a child process, with the environment unchanged.
    for (const Case& c : cases) {
        const auto r = test::runProcess(c.args, {}, {});
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << ": " << r.errors;
        // No case may leave a bitmap anywhere under the folder, checked after every case.
        EXPECT_EQ(bitmapsUnder(dir.path), 0) << c.name;
    }
}

} // namespace
} // namespace cvl
