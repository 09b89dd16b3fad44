// The project, structure, printer, pieces and fins panels drawn in a window-less interface frame
// in every state and language: every push has its pop, so one panel can never
// leave a colour, a disabled state, an item width or an id scope to the next.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/panels/layout.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "support/headless_interface.h"
#include "support/panel_overflow.h"

using namespace cvl;

namespace {

// Each test gets its own HeadlessInterface. TearDown puts the interface language back to 0, so a
// test that switches languages does not change the next one.
class PanelFrame : public ::testing::Test {
protected:
    void TearDown() override { uiLanguage() = 0; }

    test::HeadlessInterface ui;

    // One frame of `draw`; the interface's stacks must be as they were.
    void frame(const std::function<void()>& draw)
    {
        ImGui::NewFrame();
        ImGuiContext& g = *GImGui;
        // The size is taken after NewFrame, so the check compares with the stack NewFrame leaves
        // rather than with zero.
        const int windows = g.CurrentWindowStack.Size;
        beginLayoutFrame();
        draw();
        EXPECT_EQ(g.CurrentWindowStack.Size, windows);
        // The colour, style variable and font stacks and the disabled depth are checked before
        // Render. A panel that pushed without popping fails here, in the frame that did it.
        EXPECT_EQ(g.ColorStack.Size, 0);
        EXPECT_EQ(g.StyleVarStack.Size, 0);
        EXPECT_EQ(g.FontStack.Size, 0);
        EXPECT_EQ(g.DisabledStackSize, 0);
        ImGui::Render();
    }

    // Every window's own scopes closed: one id (its own) and no item width left.
    static void expectWindowsClosed()
    {
        for (ImGuiWindow* w : GImGui->Windows) {
            // Begin pushes the window's own id, so exactly one entry means every PushID inside the
            // window was popped.
            EXPECT_EQ(w->IDStack.Size, 1) << w->Name;
            EXPECT_EQ(w->DC.ItemWidthStack.Size, 0) << w->Name;
        }
    }
};

// Three pieces, one for each status mark: A1 fits with no open edges, A2 does not fit, and B1 fits
// but has open edges. All share the same sizes, volume and weight, and the result holds two
// identical fin boxes.
std::shared_ptr<JobResult> resultWithPieces()
{
    auto r = std::make_shared<JobResult>();
    const struct {
        const char* name;
        int column, row;
        bool fits;
        uint64_t openEdges;
    } pieces[] = {{"A1", 0, 1, true, 0}, {"A2", 0, 2, false, 2}, {"B1", 1, 1, true, 5}};
    for (const auto& p : pieces) {
        Piece piece;
        piece.name = p.name;
        piece.column = p.column;
        piece.row = p.row;
        piece.fits = p.fits;
        piece.openEdges = p.openEdges;
        piece.sizeX = 240;
        piece.sizeY = 180;
        piece.sizeZ = 60;
        piece.volume = 180;
        piece.weight = 223;
        r->split.pieces.push_back(piece);
    }
    FinBox side;
    side.name = "lateral";
    side.x = 290;
    side.y = 95;
    r->structure.finBoxes = {side, side};
    return r;
}

void drawPanels(App& app)
{
    app.drawProjectPanel();
    app.drawStructurePanel();
    app.drawPrinterPanel();
    app.drawPiecesPanel();
    app.drawFinsPanel();
}

struct State {
    const char* what;
    std::function<void(App&)> set;
};

// Each state only sets fields on a fresh App. The test draws every state in every language.
const State states[] = {
    {"nothing loaded", [](App&) {}},
    {"a result with pieces", [](App& a) { a.current = resultWithPieces(); }},
    {"a result without pieces", [](App& a) { a.current = std::make_shared<JobResult>(); }},
    {"a job running after an export",
     [](App& a) {
         a.current = resultWithPieces();
         a.busy = true;
         a.exportFolder = "/tmp/piezas";
         // Index 1 selects A2, the piece that does not fit.
         a.selected = 1;
     }},
    {"custom box, hand-edited fins, both plugs placed by hand, no wall holes",
     [](App& a) {
         a.current = resultWithPieces();
         StructureParams& p = a.config.params;
         p.fin_system = "custom";
         // The custom fins are copied from the result, so the fins panel shows boxes that exist.
         p.customFins = a.current->structure.finBoxes;
         p.leash.x = 80;
         p.vent.enabled = true;
         p.vent.x = 120;
         p.wall_holes = false;
         a.config.split.density = 1.25;
     }},
    {"each pattern's own rows, hollow rail, solid walls, a newer version with its notice",
     [](App& a) {
         a.current = resultWithPieces();
         a.config.params.patternParams.pattern = "flow";
         a.config.params.rail_mode = "hollow";
         a.config.params.style = "solid";
         a.update->status = NewerAvailable;
         a.update->info.version = "1.2.0";
         a.update->info.notice = {"Aviso", "Notice", "", ""};
     }},
    {"the diamond pattern while a job runs", [](App& a) {
         a.config.params.patternParams.pattern = "diamond";
         a.busy = true;
     }},
};

} // namespace

TEST_F(PanelFrame, EveryPanelClosesWhatItOpensInEveryStateAndLanguage)
{
    // 4 languages times 7 states gives 28 fresh Apps. Each one is drawn on its own, with a trace
    // naming the state and language code.
    for (int lang = 0; lang < 4; ++lang) {
        for (const State& s : states) {
            SCOPED_TRACE(std::string(s.what) + " in " + kUiLanguages[lang].code);
            uiLanguage() = lang;
            App app;
            s.set(app);
            // Each state is drawn twice, so the second frame runs with whatever the first one left
            // in the interface's state.
            for (int i = 0; i < 2; ++i)
                frame([&] { drawPanels(app); });
            expectWindowsClosed();
            // Some states set busy without starting any job. It is cleared before the App is
            // destroyed at the end of the iteration.
            app.busy = false;
        }
    }
}

TEST_F(PanelFrame, DrawingThePanelsIsNoParameterEdit)
{
    App app;
    app.current = resultWithPieces();
    // 1.25 matches no listed material density, so the material combo shows otro. Drawing the
    // panels must leave that value as it is.
    app.config.split.density = 1.25;   // "otro": shown, not changed
    for (int i = 0; i < 3; ++i)
        frame([&] { drawPanels(app); });
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.config.split.density, 1.25);
    EXPECT_TRUE(app.config.params.customFins.empty());
    // -1 means no row is selected; drawing must not select one.
    EXPECT_EQ(app.selected, -1);
}

TEST_F(PanelFrame, AVeryLongVersionTextLeavesTheButtonsAfterItInsideThePanel)
{
    // Only the left top area is checked, since the project and credits panels are the two tabs
    // brought to front in it.
    const char* const area[] = {"##area_left_top"};
    for (int lang = 0; lang < 4; ++lang) {
        SCOPED_TRACE(kUiLanguages[lang].code);
        uiLanguage() = lang;
        App app;
        app.update->status = NewerAvailable;
        app.update->info.version = "2.0.0-" + std::string(400, 'x');
        app.update->info.url = "https://example.com/descarga";
        // Each tab is brought to front in turn, so the long version line is checked in both panels
        // of the area.
        for (const char* panel : {"###project", "###credits"}) {
            bringPanelToFront(panel);
            for (int i = 0; i < 3; ++i)
                frame([&] {
                    app.drawProjectPanel();
                    app.drawCreditsPanel();
                });
            EXPECT_TRUE(test::overflowingWindows(area).empty())
                << panel << ": " << ::testing::PrintToString(test::overflowingWindows(area));
        }
    }
}
