// Typing into the panels' number fields as a user does, in a window-less
// interface: a Ctrl+click on the field, one key per frame, then Return, Tab,
// a click elsewhere or Escape, while jobs may start or end. Nothing is stored
// while the text is typed; the field ends as the typed value with the panel's
// rule applied, never as a prefix of it nor as the old value, and a value one
// of our limits changed leaves one log line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/panels/fin_edits.h"
#include "app/panels/layout.h"
#include "app/panels/printer_edits.h"
#include "app/panels/translate.h"
#include "app/panels/widgets_internal.h"
#include "app/program/app.h"
#include "support/headless_interface.h"
#include "support/thruster_result.h"

using namespace cvl;

namespace {

// Indices of io.KeysDown the interface's keys are mapped to.
enum Key { enterKey = 1, escapeKey, tabKey, backspaceKey };

enum class Leave { Return, Tab, ClickElsewhere, Escape };

struct FieldRect {
    std::string name;
    float x0, y0, x1, y1;
};

double shownFin(const App& app, size_t row, FinCell cell)
{
    return finCellValue(shownFinBoxes(app.config.params, app.current.get())[row], cell);
}

void presetWithMargin(App& app, const char* preset, double margin)
{
    choosePrinterModel(app.config.split, preset);
    app.config.split.margin = margin;
}

struct Case {
    const char* what;
    std::function<void(App&)> setUp;
    std::function<void(App&)> draw;
    const char* field;     // the field's shown name
    int occurrence;        // among fields of that name, in drawing order
    const char* typed;
    Leave leave;
    std::function<double(const App&)> watched;
    double stored;         // the watched value once the field is left
    const char* note;      // start of the one log line expected; null: none
    // What happens after the first typed character, such as a job starting.
    std::function<void(App&)> whileTyping = {};
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

const auto printerPanel = [](App& a) { a.drawPrinterPanel(); };
const auto finsPanel = [](App& a) { a.drawFinsPanel(); };
const auto structurePanel = [](App& a) { a.drawStructurePanel(); };
const auto margin = [](const App& a) { return a.config.split.margin; };
const auto bedX = [](const App& a) { return a.config.split.printer.bedX; };
const auto withThruster = [](App& a) { a.current = test::generatedThruster(); };
// A panel with the overlays over the 3-D view, which show and hide with the jobs.
const auto withView = [](const std::function<void(App&)>& panel) {
    return [panel](App& a) {
        panel(a);
        a.drawViewOverlays();
    };
};
// A board shown in the view, and a job running.
const auto shownBoard = [](App& a) {
    a.viewRect = {400, 40, 800, 700};
    withThruster(a);
};
const auto regenerating = [](App& a) {
    shownBoard(a);
    a.busy = true;
};
const auto firstImport = [](App& a) {
    a.viewRect = {400, 40, 800, 700};
    a.busy = true;
};
const auto jobStarts = [](App& a) { a.busy = true; };
const auto jobEnds = [](App& a) { a.busy = false; };

const Case cases[] = {
    {"a fin cant typed beyond what the fin key takes", withThruster, finsPanel, "L cant\xC2\xB0", 0, "60",
     Leave::Return, [](const App& a) { return shownFin(a, 0, FinCell::Cant); }, 45,
     "L cant\xC2\xB0: 60 no se admite, queda 45 ("},
    {"a fin y typed far beyond any board", withThruster, finsPanel, "L y", 0, "-99999", Leave::Return,
     [](const App& a) { return shownFin(a, 0, FinCell::Y); }, -10000, "L y: -99999 no se admite, queda -10000 ("},
    {"a bed X typed beyond what the bed key takes", [](App& a) { presetWithMargin(a, "bambu_x1", 3); },
     printerPanel, "Cama X·Y·Z (mm)", 0, "20000", Leave::Return, bedX, 10000,
     "Cama X·Y·Z (mm): 20000x256x256 no se admite, queda 10000x256x256 ("},
    {"a margin typed that would leave a 50 mm bed no room",
     [](App& a) { a.config.split.printer = {"custom", 50, 256, 256}; }, printerPanel, "Margen cama (mm)", 0, "25",
     Leave::Return, margin, 20, "Margen cama (mm): 25 no se admite, queda 20 ("},
    {"a bed X typed below 50 while the margin is 30: the bed", [](App& a) { presetWithMargin(a, "bambu_x1", 30); },
     printerPanel, "Cama X·Y·Z (mm)", 0, "20", Leave::Return, bedX, 50,
     "Margen cama (mm): 30 no se admite, queda 20 ("},
    {"a bed X typed below 50 while the margin is 30: the margin",
     [](App& a) { presetWithMargin(a, "bambu_x1", 30); }, printerPanel, "Cama X·Y·Z (mm)", 0, "20", Leave::Tab,
     margin, 20, "Margen cama (mm): 30 no se admite, queda 20 ("},
    {"a bed Z typed below 30", [](App& a) { presetWithMargin(a, "bambu_x1", 3); }, printerPanel,
     "Cama X·Y·Z (mm)", 2, "5", Leave::ClickElsewhere,
     [](const App& a) { return a.config.split.printer.bedZ; }, 30, nullptr},
    {"a margin left by Tab", [](App&) {}, printerPanel, "Margen cama (mm)", 0, "12", Leave::Tab, margin, 12, nullptr},
    {"a margin left by a click elsewhere", [](App&) {}, printerPanel, "Margen cama (mm)", 0, "12",
     Leave::ClickElsewhere, margin, 12, nullptr},
    {"a margin typed, then Escape", [](App&) {}, printerPanel, "Margen cama (mm)", 0, "12", Leave::Escape, margin, 3,
     nullptr},
    {"a margin typed as no number", [](App&) {}, printerPanel, "Margen cama (mm)", 0, "1e", Leave::Return, margin, 3,
     "Margen cama (mm): \"1e\" no es un número, queda 3"},
    {"a cell size typed beyond its drag's range", [](App&) {}, structurePanel, "Celda (mm)", 0, "500",
     Leave::Return, [](const App& a) { return a.config.params.patternParams.cell; }, 250, nullptr},
    {"a seed typed digit by digit", [](App&) {}, structurePanel, "Semilla", 0, "4711", Leave::Return,
     [](const App& a) { return double(a.config.params.patternParams.seed); }, 4711, nullptr},
    {"a seed typed, then Escape", [](App&) {}, structurePanel, "Semilla", 0, "4711", Leave::Escape,
     [](const App& a) { return double(a.config.params.patternParams.seed); }, 1, nullptr},
    {"a relaxation typed beyond its slider", [](App&) {}, structurePanel, "Relajación", 0, "12", Leave::Tab,
     [](const App& a) { return double(a.config.params.patternParams.relax); }, 6, nullptr},
    {"a cell size typed while a regeneration starts", shownBoard, withView(structurePanel), "Celda (mm)", 0, "120",
     Leave::Return, [](const App& a) { return a.config.params.patternParams.cell; }, 120, nullptr, jobStarts},
    {"a margin typed while a regeneration ends", regenerating, withView(printerPanel), "Margen cama (mm)", 0, "12.5",
     Leave::Return, margin, 12.5, nullptr, jobEnds},
    {"a margin typed while the first board's import fails", firstImport, withView(printerPanel),
     "Margen cama (mm)", 0, "12.5", Leave::Return, margin, 12.5, nullptr, jobEnds},
};

class TypedEdit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = enterKey;
        io.KeyMap[ImGuiKey_Escape] = escapeKey;
        io.KeyMap[ImGuiKey_Tab] = tabKey;
        io.KeyMap[ImGuiKey_Backspace] = backspaceKey;
        internal::numberFieldDrawn = [this](const std::string& name, float x0, float y0, float x1, float y1) {
            fields.push_back({name, x0, y0, x1, y1});
        };
    }
    void TearDown() override { internal::numberFieldDrawn = nullptr; }

    void frame(const std::function<void(App&)>& draw)
    {
        fields.clear();
        ImGui::NewFrame();
        beginLayoutFrame();
        draw(app);
        ImGui::Render();
    }

    // One frame with `key` down, then one with it up.
    void press(int key, const std::function<void(App&)>& draw)
    {
        ImGui::GetIO().KeysDown[key] = true;
        frame(draw);
        ImGui::GetIO().KeysDown[key] = false;
        frame(draw);
    }

    void click(float x, float y, bool ctrl, const std::function<void(App&)>& draw)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.KeyCtrl = ctrl;
        io.MouseDown[0] = true;
        frame(draw);
        io.MouseDown[0] = false;
        io.KeyCtrl = false;
        frame(draw);
    }

    const FieldRect* find(const char* name, int occurrence) const
    {
        for (const FieldRect& f : fields)
            if (f.name == name && occurrence-- == 0) return &f;
        return nullptr;
    }

    test::HeadlessInterface ui;
    App app;
    std::vector<FieldRect> fields;
};

TEST_P(TypedEdit, StoresNothingWhileTypingAndEndsAsTheRuleSaysNeverAsAPrefix)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    c.setUp(app);
    for (int i = 0; i < 3; ++i) frame(c.draw);   // windows appear and settle
    const double before = c.watched(app);
    const FieldRect* f = find(c.field, c.occurrence);
    ASSERT_NE(f, nullptr) << c.field;
    // Near the left end: an input's step buttons sit at its right.
    click(f->x0 + 8, (f->y0 + f->y1) / 2, true, c.draw);
    for (const char* ch = c.typed; *ch; ++ch) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(*ch));
        frame(c.draw);
        if (ch == c.typed && c.whileTyping) c.whileTyping(app);
        ASSERT_EQ(c.watched(app), before) << "stored while typing, after '" << *ch << "'";
        ASSERT_FALSE(app.dirty);
    }
    switch (c.leave) {
    case Leave::Return: press(enterKey, c.draw); break;
    case Leave::Tab: press(tabKey, c.draw); break;
    case Leave::Escape: press(escapeKey, c.draw); break;
    case Leave::ClickElsewhere: click(800, 500, false, c.draw); break;   // the 3-D view
    }
    frame(c.draw);
    EXPECT_EQ(c.watched(app), c.stored);
    EXPECT_EQ(app.dirty, c.stored != before);
    if (c.note) {
        ASSERT_EQ(app.logLines.size(), 1u);
        EXPECT_EQ(app.logLines[0].rfind(c.note, 0), 0u) << app.logLines[0];
    } else {
        EXPECT_TRUE(app.logLines.empty()) << app.logLines.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, TypedEdit, ::testing::ValuesIn(cases));

} // namespace
