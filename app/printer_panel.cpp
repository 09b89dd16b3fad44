/*
 * Draws the printer panel. The model, bed, margin, glue wall, first cut and material fields all
 * edit config.split, and any change marks an edit at the current interface time. The panel also
 * holds the automatic regeneration switch and the generate button, which is disabled while
 * canGenerate is false.
 */
#include <array>
#include <cfloat>

#include <imgui.h>

#include "app/app.h"
#include "app/label_column.h"
#include "app/layout.h"
#include "app/printer_edits.h"
#include "app/translate.h"
#include "app/widgets.h"
#include "jobs/config_keys.h"

namespace cvl {

namespace {

constexpr float printerLabelWidth = 140;
const ImVec4 generateColour{0.10f, 0.52f, 0.50f, 1};
const ImVec4 generateHoveredColour{0.13f, 0.62f, 0.60f, 1};
constexpr float generateHeight = 34;

// The three bed sizes on one line; true when the bed changed.
bool bedFields(SplitParams& split)
{
    // The drag works on a copy; the bed changes only through applyBedEdit.
    std::array<double, 3> bed{split.printer.bedX, split.printer.bedY, split.printer.bedZ};
    const float speed = 1;
    // With no bounds the drag can give any value; applyBedEdit raises and checks it.
    if (!ImGui::DragScalarN(translate("Cama X·Y·Z (mm)"), ImGuiDataType_Double, bed.data(), 3, speed,
                            nullptr, nullptr, "%.0f"))
        return false;
    return applyBedEdit(split, bed);
}

bool marginField(SplitParams& split)
{
    // The copy is clamped by dragDouble, and the && means applyMarginEdit runs only after a
    // change.
    double margin = split.margin;
    return dragDouble(translate("Margen cama (mm)"), margin, 0.5f, marginMin, marginMax, "%.0f") &&
           applyMarginEdit(split, margin);
}

} // namespace

void App::drawPrinterPanel()
{
    if (!beginPanel("Impresora", "###printer")) return;
    SplitParams& split = config.split;
    bool changed = false;

    // One width for all five fields, chosen from their Spanish labels and the label column width.
    ImGui::PushItemWidth(itemWidthForLabels(printerLabelWidth, {"Modelo", "Cama X·Y·Z (mm)", "Margen cama (mm)",
                                                                "Pared encolado (mm)", "Material"}));
    std::string model = split.printer.name;
    // keyCombo is also true when the current line is clicked, so the preset is then applied again.
    if (keyCombo(translate("Modelo"), model, printerModelItems())) {
        choosePrinterModel(split, model);
        changed = true;
    }
    changed |= bedFields(split);
    changed |= marginField(split);
    // The glue wall is edited in place, clamped to 0.4..8 mm.
    changed |= dragDouble(translate("Pared encolado (mm)"), split.seam, 0.05f, 0.4, 8, "%.1f");
    delayedTooltip("Pared que se añade a cada lado de un corte para encolar");
    changed |= ImGui::Checkbox(translate("Primer corte por el larguero"), &split.center_split);
    // The material is derived from the density on every frame.
    std::string material = materialKey(split.density);
    if (keyCombo(translate("Material"), material, materialItems())) {
        setConfigValue(config, "material", material);   // the five names are always taken
        changed = true;
    }
    ImGui::PopItemWidth();
    // All of this frame's edits give one mark.
    if (changed) markEdited(ImGui::GetTime());

    ImGui::Dummy(ImVec2(0, 4));
    ImGui::Checkbox(translate("Regenerar al cambiar"), &autoRegenerate);

    ImGui::BeginDisabled(!canGenerate(*this));
    ImGui::PushStyleColor(ImGuiCol_Button, generateColour);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, generateHoveredColour);
    if (ImGui::Button(translate("Generar estructura y piezas"), ImVec2(-FLT_MIN, generateHeight)))
        pressGenerate(*this);
    // Pops the button and hovered colours pushed above.
    ImGui::PopStyleColor(2);
    ImGui::EndDisabled();
    endPanel();
}

} // namespace cvl
