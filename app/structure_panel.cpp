/*
 * Draws the "Estructura" panel, which edits config.params in place. Constant DragRow tables tie
 * each Spanish label to one double field through an accessor. drawDrags draws a whole table and
 * reports whether any field moved. drawStructurePanel picks which tables and combos to show from
 * the current pattern, wall style and rail mode. All label texts, gathered once by fieldLabels,
 * size the label column. One change anywhere in a frame calls markEdited with the ImGui time.
 */
#include <iterator>
#include <span>

#include <imgui.h>

#include "app/app.h"
#include "app/file_actions.h"
#include "app/label_column.h"
#include "app/layout.h"
#include "app/structure_edits.h"
#include "app/translate.h"
#include "app/widgets.h"

namespace cvl {

namespace {

// lo and hi give the drag range, speed is the change per pixel dragged, and format is the printf
// pattern for the shown value.
struct DragRow {
    const char* label;
    double& (*field)(StructureParams&);
    double lo, hi;
    float speed;
    const char* format;
    const char* tooltip;   // null: none
};

// A captureless lambda converts to DragRow's function pointer. It returns a reference, so the drag
// writes straight into the member path `expr`, for example patternParams.cell.
#define CVL_FIELD(expr) [](StructureParams& p) -> double& { return p.expr; }

// These rows are shown for every pattern. The labels are source strings that are translated only
// when drawn.
const DragRow cellRows[] = {
    {"Celda (mm)", CVL_FIELD(patternParams.cell), 20, 250, 0.5f, "%.0f", "Tamaño de cada celda del patrón"},
    {"Pared (mm)", CVL_FIELD(patternParams.wall), 0.8, 10, 0.05f, "%.1f", "Ancho de las paredes o pestañas"},
    {"Redondeo (mm)", CVL_FIELD(patternParams.fillet), 0, 15, 0.1f, "%.1f", "Radio en las esquinas de cada celda"},
    {"Giro (°)", CVL_FIELD(patternParams.angle), -90, 90, 0.5f, "%.0f", nullptr},
};
// Shown only for the "voronoi" pattern.
const DragRow gradientRows[] = {
    {"Gradiente cola", CVL_FIELD(patternParams.gradient), 0, 0.9, 0.01f, "%.2f",
     "Celdas más pequeñas hacia la cola (zona de quillas)"},
};
const DragRow diamondRows[] = {
    {"Ángulo rombo (°)", CVL_FIELD(patternParams.diamond_angle), 10, 80, 0.5f, "%.0f", nullptr},
};
const DragRow flowRows[] = {
    {"Anillos (mm)", CVL_FIELD(patternParams.flow_rings), 0, 200, 1, "%.0f",
     "Separación de las líneas que siguen el contorno (0 = sin)"},
    {"Nervios (mm)", CVL_FIELD(patternParams.flow_ribs), 0, 400, 1, "%.0f", "Separación de los nervios curvos (0 = sin)"},
    {"Curvatura (mm)", CVL_FIELD(patternParams.flow_sweep), -300, 300, 1, "%.0f", nullptr},
};
// Shown only while the wall style is "ibeam".
const DragRow ibeamRows[] = {
    {"Alto pestaña (mm)", CVL_FIELD(flange_height), 2, 30, 0.1f, "%.1f", nullptr},
    {"Ancho poste (mm)", CVL_FIELD(post_width), 2, 20, 0.1f, "%.1f", nullptr},
    {"Brazo poste (mm)", CVL_FIELD(post_arm), 3, 40, 0.2f, "%.1f", nullptr},
    {"Agujero pasador (mm)", CVL_FIELD(pin_hole), 0, 12, 0.1f, "%.1f", "Agujero vertical en cada nudo (0 = sin agujero)"},
};
const DragRow railWidthRows[] = {
    {"Margen interior (mm)", CVL_FIELD(rail_width), 0, 60, 0.2f, "%.1f",
     "Ancho del canto medido hacia dentro siguiendo la curva. La superficie exterior es la del archivo original."},
};
// Shown only when the rail mode is not "solid", that is for "hollow" or "truss".
const DragRow railWallRows[] = {
    {"Pared canto (mm)", CVL_FIELD(rail_wall), 0.8, 6, 0.05f, "%.1f", nullptr},
    {"Paso tirantes (mm)", CVL_FIELD(rail_tie), 0, 200, 1, "%.0f", nullptr},
};
const DragRow skinRows[] = {
    {"Piel arriba (mm)", CVL_FIELD(skin_top), 0, 10, 0.05f, "%.1f", "Grosor del laminado que irá encima (0 = forma exacta)"},
    {"Piel abajo (mm)", CVL_FIELD(skin_bottom), 0, 10, 0.05f, "%.1f", nullptr},
};
const DragRow stringerRows[] = {
    {"Larguero central (mm)", CVL_FIELD(stringer), 0, 20, 0.1f, "%.1f", "0 = sin larguero"},
};

#undef CVL_FIELD

// Each item pairs the key kept in the config with its display text. The panel compares keys such
// as "voronoi", "diamond" and "flow".
const std::vector<ComboItem> patternItems = {
    {"voronoi", "Voronoi"}, {"hex", "Panal hexagonal"}, {"isogrid", "Isogrid (triángulos)"},
    {"diamond", "Rombos"}, {"flow", "Generativo (flujo)"}, {"none", "Sin patrón"}};
const std::vector<ComboItem> styleItems = {{"ibeam", "Vigas en I (pestañas + postes)"}, {"solid", "Macizas"}};
const std::vector<ComboItem> railItems = {{"solid", "Macizo"}, {"hollow", "Hueco (doble pared)"}, {"truss", "Celosía"}};

// Labels sit right of the fields: the column is at least this wide, more
// when a translated label needs it.
constexpr float minLabelColumn = 140;
// Labels drawn beside fields outside the DragRow tables, counted so the column fits them as well.
const char* const otherLabels[] = {"Patrón", "Paredes", "Relajación", "Tipo de canto", "Largueros laterales a (mm)"};
// The seed field leaves room for its buttons and "Otra".
constexpr float seedFieldMargin = 240;

// "Voronoi" is a name and stays as it is.
std::vector<ComboItem> translated(const std::vector<ComboItem>& items)
{
    // The copy leaves the constant tables in their source text, and translation runs again on each
    // draw.
    std::vector<ComboItem> out = items;
    for (auto& item : out)
        if (item.second != "Voronoi") item.second = translate(item.second.c_str());
    return out;
}

// Every label beside a field, for the width of the label column.
const std::vector<const char*>& fieldLabels()
{
    // Built once on first use from constant tables, so the list never changes afterwards.
    static const std::vector<const char*> labels = [] {
        std::vector<const char*> all(std::begin(otherLabels), std::end(otherLabels));
        for (auto rows : {std::span<const DragRow>(cellRows), std::span<const DragRow>(gradientRows),
                          std::span<const DragRow>(diamondRows), std::span<const DragRow>(flowRows),
                          std::span<const DragRow>(ibeamRows), std::span<const DragRow>(railWidthRows),
                          std::span<const DragRow>(railWallRows), std::span<const DragRow>(skinRows),
                          std::span<const DragRow>(stringerRows)})
            for (const DragRow& row : rows) all.push_back(row.label);
        return all;
    }();
    return labels;
}

bool drawDrags(std::span<const DragRow> rows, StructureParams& params)
{
    bool changed = false;
    for (const DragRow& row : rows) {
        // Because `changed |= call` always evaluates the call, every row is drawn even after an
        // earlier one has changed.
        changed |= dragDouble(translate(row.label), row.field(params), row.speed, row.lo, row.hi, row.format);
        if (row.tooltip) delayedTooltip(row.tooltip);
    }
    return changed;
}

bool drawVoronoiRows(PatternParams& pattern)
{
    bool changed = false;
    // The seed field is narrowed by 240 so the "Otra" button and the label fit on the same line.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - seedFieldMargin);
    changed |= inputIntField(translate("Semilla"), pattern.seed, 1, 100);
    ImGui::SameLine();
    if (ImGui::Button(translate("Otra"))) {
        pattern.seed = nextSeed();
        changed = true;
    }
    changed |= sliderIntField(translate("Relajación"), pattern.relax, 0, 6);
    return changed;
}

bool drawSideStringer(StructureParams& params)
{
    // The side stringer is edited through a local copy and written back with setSideStringer only
    // when the drag reports a change.
    double offset = sideStringerValue(params);
    const bool changed = dragDouble(translate("Largueros laterales a (mm)"), offset, 1, 0, 400, "%.0f");
    delayedTooltip("Distancia al centro de los largueros laterales (0 = sin). Los cortes longitudinales siguen los "
                   "largueros.");
    if (changed) setSideStringer(params, offset);
    return changed;
}

bool drawStructureFileButtons(App& app)
{
    bool changed = false;
    const char* importLabel = translate("Importar estructura...");
    const char* exportLabel = translate("Exportar estructura...");
    const ButtonPairLayout pair = buttonPairLayout(importLabel, exportLabel);
    // Only import is disabled while a job is busy. Export stays available and never counts as a
    // change.
    ImGui::BeginDisabled(app.busy.load());
    if (ImGui::Button(importLabel, ImVec2(pair.width, 0))) changed = importStructureByDialog(app);
    ImGui::EndDisabled();
    // Disabled items report no hover, so the tip stays away while busy.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", translate("Aplica una estructura guardada (o la de un proyecto) a la tabla abierta."));
    // buttonPairLayout decides whether both buttons fit side by side at the shared width;
    // otherwise export goes on the next line.
    if (pair.sameLine) ImGui::SameLine();
    if (ImGui::Button(exportLabel, ImVec2(pair.width, 0))) exportStructureByDialog(app);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", translate("Guarda solo la estructura (patrón, paredes, canto, largueros, quillas y "
                                          "tapones) para usarla con otras tablas."));
    return changed;
}

} // namespace

void App::drawStructurePanel()
{
    // Returning early here also skips endPanel, which is reached only after a successful
    // beginPanel.
    if (!beginPanel("Estructura", "###structure")) return;
    bool changed = false;
    if (ImGui::Button(translate("Restaurar valores por defecto"), ImVec2(-1, 0))) {
        restoreStructureDefaults(config);
        changed = true;
    }
    changed |= drawStructureFileButtons(*this);

    StructureParams& p = config.params;
    PatternParams& pattern = p.patternParams;
    // Paired with PopItemWidth below, so every field in between keeps at least a 140-pixel label
    // column to its right.
    ImGui::PushItemWidth(itemWidthForLabels(minLabelColumn, fieldLabels()));
    sectionHeading("Patrón interior");
    changed |= keyCombo(translate("Patrón"), pattern.pattern, translated(patternItems));
    changed |= keyCombo(translate("Paredes"), p.style, translated(styleItems));
    changed |= drawDrags(cellRows, p);
    // For example, "hex" shows only the cell rows, while "voronoi" adds seed, relaxation, gradient
    // and the symmetry box.
    if (pattern.pattern == "voronoi") {
        changed |= drawVoronoiRows(pattern);
        changed |= drawDrags(gradientRows, p);
        changed |= ImGui::Checkbox(translate("Simétrico"), &pattern.symmetric);
    }
    if (pattern.pattern == "diamond") changed |= drawDrags(diamondRows, p);
    if (pattern.pattern == "flow") changed |= drawDrags(flowRows, p);
    if (p.style == "ibeam") {
        sectionHeading("Vigas en I");
        changed |= drawDrags(ibeamRows, p);
    }
    sectionHeading("Canto");
    changed |= drawDrags(railWidthRows, p);
    changed |= keyCombo(translate("Tipo de canto"), p.rail_mode, translated(railItems));
    if (p.rail_mode != "solid") changed |= drawDrags(railWallRows, p);
    changed |= drawDrags(skinRows, p);
    sectionHeading("Largueros");
    changed |= drawDrags(stringerRows, p);
    changed |= drawSideStringer(p);
    ImGui::PopItemWidth();

    // Called once per frame however many fields changed during it.
    if (changed) markEdited(ImGui::GetTime());
    logFieldNotes();
    endPanel();
}

} // namespace cvl
