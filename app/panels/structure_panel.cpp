/*
 * Draws the structure panel from tables of DragRow entries. Each entry pairs a label, range,
 * speed, format and optional tooltip with an accessor for one double of StructureParams. drawDrags
 * walks a table and ORs the changes together. Which tables are drawn depends on the pattern, wall
 * style and rail mode, and parameters that are hidden keep their values. All labels are gathered
 * once to size the label column. The restore button, an import and any field change all mark the
 * parameters edited.
 */
#include <iterator>
#include <span>

#include <imgui.h>

#include "app/dialogs/file_actions.h"
#include "app/panels/label_column.h"
#include "app/panels/layout.h"
#include "app/panels/structure_edits.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "app/program/app.h"

namespace cvl {

namespace {

// `field` returns a reference to the member that the drag edits, so one table entry serves both
// reading and writing.
struct DragRow {
    const char* label;
    double& (*field)(StructureParams&);
    double lo, hi;
    float speed;
    const char* format;
    const char* tooltip;   // null: none
};

// Each use makes a captureless lambda, which converts to the `field` function pointer. The #undef
// after the tables keeps the macro local to them.
#define CVL_FIELD(expr) [](StructureParams& p) -> double& { return p.expr; }

// The labels and tooltips are stored in Spanish and translated when drawn. lo and hi bound the
// drag.
const DragRow kCellRows[] = {
    {"Celda (mm)", CVL_FIELD(patternParams.cell), 20, 250, 0.5f, "%.0f", "Tamaño de cada celda del patrón"},
    {"Pared (mm)", CVL_FIELD(patternParams.wall), 0.8, 10, 0.05f, "%.1f", "Ancho de las paredes o pestañas"},
    {"Redondeo (mm)", CVL_FIELD(patternParams.fillet), 0, 15, 0.1f, "%.1f", "Radio en las esquinas de cada celda"},
    {"Giro (°)", CVL_FIELD(patternParams.angle), -90, 90, 0.5f, "%.0f", nullptr},
};
const DragRow kGradientRows[] = {
    {"Gradiente cola", CVL_FIELD(patternParams.gradient), 0, 0.9, 0.01f, "%.2f",
     "Celdas más pequeñas hacia la cola (zona de quillas)"},
};
const DragRow kDiamondRows[] = {
    {"Ángulo rombo (°)", CVL_FIELD(patternParams.diamond_angle), 10, 80, 0.5f, "%.0f", nullptr},
};
const DragRow kFlowRows[] = {
    {"Anillos (mm)", CVL_FIELD(patternParams.flow_rings), 0, 200, 1, "%.0f",
     "Separación de las líneas que siguen el contorno (0 = sin)"},
    {"Nervios (mm)", CVL_FIELD(patternParams.flow_ribs), 0, 400, 1, "%.0f", "Separación de los nervios curvos (0 = sin)"},
    {"Curvatura (mm)", CVL_FIELD(patternParams.flow_sweep), -300, 300, 1, "%.0f", nullptr},
};
const DragRow kIbeamRows[] = {
    {"Alto pestaña (mm)", CVL_FIELD(flange_height), 2, 30, 0.1f, "%.1f", nullptr},
    {"Ancho poste (mm)", CVL_FIELD(post_width), 2, 20, 0.1f, "%.1f", nullptr},
    {"Brazo poste (mm)", CVL_FIELD(post_arm), 3, 40, 0.2f, "%.1f", nullptr},
    {"Agujero pasador (mm)", CVL_FIELD(pin_hole), 0, 12, 0.1f, "%.1f", "Agujero vertical en cada nudo (0 = sin agujero)"},
};
const DragRow kRailWidthRows[] = {
    {"Margen interior (mm)", CVL_FIELD(rail_width), 0, 60, 0.2f, "%.1f",
     "Ancho del canto medido hacia dentro siguiendo la curva. La superficie exterior es la del archivo original."},
};
const DragRow kRailWallRows[] = {
    {"Pared canto (mm)", CVL_FIELD(rail_wall), 0.8, 6, 0.05f, "%.1f", nullptr},
    {"Paso tirantes (mm)", CVL_FIELD(rail_tie), 0, 200, 1, "%.0f", nullptr},
};
const DragRow kSkinRows[] = {
    {"Piel arriba (mm)", CVL_FIELD(skin_top), 0, 10, 0.05f, "%.1f", "Grosor del laminado que irá encima (0 = forma exacta)"},
    {"Piel abajo (mm)", CVL_FIELD(skin_bottom), 0, 10, 0.05f, "%.1f", nullptr},
};
const DragRow kStringerRows[] = {
    {"Larguero central (mm)", CVL_FIELD(stringer), 0, 20, 0.1f, "%.1f", "0 = sin larguero"},
};

#undef CVL_FIELD

// The keys are the strings that pattern, style and rail_mode are compared against below.
const std::vector<ComboItem> kPatternItems = {
    {"voronoi", "Voronoi"}, {"hex", "Panal hexagonal"}, {"isogrid", "Isogrid (triángulos)"},
    {"diamond", "Rombos"}, {"flow", "Generativo (flujo)"}, {"none", "Sin patrón"}};
const std::vector<ComboItem> kStyleItems = {{"ibeam", "Vigas en I (pestañas + postes)"}, {"solid", "Macizas"}};
const std::vector<ComboItem> kRailItems = {{"solid", "Macizo"}, {"hollow", "Hueco (doble pared)"}, {"truss", "Celosía"}};

// Labels sit right of the fields: the column is at least this wide, more
// when a translated label needs it.
constexpr float kMinLabelColumn = 140;
// The labels of fields that are not in any DragRow table, so they also count toward the column
// width.
const char* const kOtherLabels[] = {"Patrón", "Paredes", "Relajación", "Tipo de canto", "Largueros laterales a (mm)"};
// The seed field leaves room for its buttons and "Otra".
constexpr float kSeedFieldMargin = 240;

// "Voronoi" is a name and stays as it is.
std::vector<ComboItem> translated(const std::vector<ComboItem>& items)
{
    std::vector<ComboItem> out = items;
    for (auto& item : out)
        if (item.second != "Voronoi") item.second = translate(item.second.c_str());
    return out;
}

// Every label beside a field, for the width of the label column.
const std::vector<const char*>& fieldLabels()
{
    // Built once, from the other labels and every DragRow table. A new table must be added here
    // too, or its labels will not widen the column.
    static const std::vector<const char*> labels = [] {
        std::vector<const char*> all(std::begin(kOtherLabels), std::end(kOtherLabels));
        for (auto rows : {std::span<const DragRow>(kCellRows), std::span<const DragRow>(kGradientRows),
                          std::span<const DragRow>(kDiamondRows), std::span<const DragRow>(kFlowRows),
                          std::span<const DragRow>(kIbeamRows), std::span<const DragRow>(kRailWidthRows),
                          std::span<const DragRow>(kRailWallRows), std::span<const DragRow>(kSkinRows),
                          std::span<const DragRow>(kStringerRows)})
            for (const DragRow& row : rows) all.push_back(row.label);
        return all;
    }();
    return labels;
}

bool drawDrags(std::span<const DragRow> rows, StructureParams& params)
{
    bool changed = false;
    for (const DragRow& row : rows) {
        changed |= dragDouble(translate(row.label), row.field(params), row.speed, row.lo, row.hi, row.format);
        if (row.tooltip) delayedTooltip(row.tooltip);
    }
    return changed;
}

bool drawVoronoiRows(PatternParams& pattern)
{
    bool changed = false;
    // The seed field takes the available width less kSeedFieldMargin, which leaves room for its
    // buttons and "Otra".
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - kSeedFieldMargin);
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
    double offset = sideStringerValue(params);
    const bool changed = dragDouble(translate("Largueros laterales a (mm)"), offset, 1, 0, 400, "%.0f");
    delayedTooltip("Distancia al centro de los largueros laterales (0 = sin). Los cortes longitudinales siguen los "
                   "largueros.");
    // The offsets are written only on a change, so extra offsets read from a file stay until this
    // drag is touched.
    if (changed) setSideStringer(params, offset);
    return changed;
}

bool drawStructureFileButtons(App& app)
{
    bool changed = false;
    const char* importLabel = translate("Importar estructura...");
    const char* exportLabel = translate("Exportar estructura...");
    const ButtonPairLayout pair = buttonPairLayout(importLabel, exportLabel);
    ImGui::BeginDisabled(app.busy.load());
    // Only the import can change the parameters. Its result says whether a structure was applied.
    if (ImGui::Button(importLabel, ImVec2(pair.width, 0))) changed = importStructureByDialog(app);
    ImGui::EndDisabled();
    // Disabled items report no hover, so the tip stays away while busy.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", translate("Aplica una estructura guardada (o la de un proyecto) a la tabla abierta."));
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
    if (!beginPanel("Estructura", "###structure")) return;
    bool changed = false;
    if (ImGui::Button(translate("Restaurar valores por defecto"), ImVec2(-1, 0))) {
        // The restore counts as a change, so the parameters are marked edited.
        restoreStructureDefaults(config);
        changed = true;
    }
    changed |= drawStructureFileButtons(*this);

    StructureParams& p = config.params;
    PatternParams& pattern = p.patternParams;
    ImGui::PushItemWidth(itemWidthForLabels(kMinLabelColumn, fieldLabels()));
    sectionHeading("Patrón interior");
    // The translated item lists are rebuilt every frame.
    changed |= keyCombo(translate("Patrón"), pattern.pattern, translated(kPatternItems));
    changed |= keyCombo(translate("Paredes"), p.style, translated(kStyleItems));
    changed |= drawDrags(kCellRows, p);
    // The seed, relaxation, gradient and symmetry fields belong to the Voronoi pattern only.
    if (pattern.pattern == "voronoi") {
        changed |= drawVoronoiRows(pattern);
        changed |= drawDrags(kGradientRows, p);
        changed |= ImGui::Checkbox(translate("Simétrico"), &pattern.symmetric);
    }
    if (pattern.pattern == "diamond") changed |= drawDrags(kDiamondRows, p);
    if (pattern.pattern == "flow") changed |= drawDrags(kFlowRows, p);
    if (p.style == "ibeam") {
        sectionHeading("Vigas en I");
        changed |= drawDrags(kIbeamRows, p);
    }
    sectionHeading("Canto");
    changed |= drawDrags(kRailWidthRows, p);
    changed |= keyCombo(translate("Tipo de canto"), p.rail_mode, translated(kRailItems));
    // The rail wall and tie fields appear for every rail mode except "solid".
    if (p.rail_mode != "solid") changed |= drawDrags(kRailWallRows, p);
    changed |= drawDrags(kSkinRows, p);
    sectionHeading("Largueros");
    changed |= drawDrags(kStringerRows, p);
    changed |= drawSideStringer(p);
    ImGui::PopItemWidth();

    // The edit mark is set once per frame, after all the fields have been drawn.
    if (changed) markEdited(ImGui::GetTime());
    logFieldNotes();
    endPanel();
}

} // namespace cvl
