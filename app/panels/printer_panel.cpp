/*
 * Draws the printer panel: the model combo, three bed fields on one line, then the margin, seam,
 * first-split and material controls, the auto-regenerate checkbox and the generate button. Bed and
 * margin edits go through applyBedEdit and applyMarginEdit. Their notes are tied to the edited
 * field and logged by logFieldNotes once the controls are drawn. Any change marks the parameters
 * edited with the current ImGui time.
 */
#include <array>
#include <cfloat>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/panels/label_column.h"
#include "app/panels/layout.h"
#include "app/panels/printer_edits.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "app/program/app.h"
#include "jobs/config_keys.h"

namespace cvl {

namespace {

constexpr float kPrinterLabelWidth = 140;
const ImVec4 kGenerateColour{0.10f, 0.52f, 0.50f, 1};
const ImVec4 kGenerateHoveredColour{0.13f, 0.62f, 0.60f, 1};
constexpr float kGenerateHeight = 34;

// The three bed sizes on one line, each its own field; true when the bed changed.
bool bedFields(SplitParams& split)
{
    const char* label = translate("Cama X·Y·Z (mm)");
    const float speed = 1;
    bool changed = false;
    ImGui::BeginGroup();
    ImGui::PushID(label);
    // The item width is split into three, and each pass of the loop pops one of those widths.
    ImGui::PushMultiItemsWidths(3, ImGui::CalcItemWidth());
    for (size_t i = 0; i < 3; ++i) {
        ImGui::PushID(int(i));
        if (i > 0) ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
        // The bed is rebuilt from the split on every pass because an earlier field in this frame
        // may already have changed it through applyBedEdit.
        std::array<double, 3> bed{split.printer.bedX, split.printer.bedY, split.printer.bedZ};
        // The field has an empty label. The shared label is drawn once after the three fields and
        // is also passed in for the notes.
        const FieldEdit edit = dragField("", bed[i], speed, "%.0f", nullptr, nullptr, label);
        if (edit.edited) {
            bed[i] = edit.value;
            EditOutcome outcome = applyBedEdit(split, bed);
            // The notes are moved onto this field's edit, so they belong to the side that was
            // typed.
            noteFieldEdit(edit, std::move(outcome.notes));
            changed |= outcome.changed;
        }
        ImGui::PopID();
        ImGui::PopItemWidth();
    }
    ImGui::PopID();
    ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::TextUnformatted(label);
    ImGui::EndGroup();
    return changed;
}

bool marginField(SplitParams& split)
{
    const FieldEdit edit =
        dragField(translate("Margen cama (mm)"), split.margin, 0.5f, "%.0f", &kMarginMin, &kMarginMax);
    if (!edit.edited) return false;
    EditOutcome outcome = applyMarginEdit(split, edit.value);
    noteFieldEdit(edit, std::move(outcome.notes));
    return outcome.changed;
}

} // namespace

void App::drawPrinterPanel()
{
    if (!beginPanel("Impresora", "###printer")) return;
    SplitParams& split = config.split;
    bool changed = false;

    ImGui::PushItemWidth(itemWidthForLabels(kPrinterLabelWidth, {"Modelo", "Cama X·Y·Z (mm)", "Margen cama (mm)",
                                                                "Pared encolado (mm)", "Material"}));
    // keyCombo edits this copy of the name, and choosePrinterModel applies the choice to the
    // split.
    std::string model = split.printer.name;
    if (keyCombo(translate("Modelo"), model, printerModelItems())) {
        choosePrinterModel(split, model);
        changed = true;
    }
    changed |= bedFields(split);
    changed |= marginField(split);
    changed |= dragDouble(translate("Pared encolado (mm)"), split.seam, 0.05f, 0.4, 8, "%.1f");
    delayedTooltip("Pared que se añade a cada lado de un corte para encolar");
    changed |= ImGui::Checkbox(translate("Primer corte por el larguero"), &split.center_split);
    // The material key is worked out from the density every frame, so a density that matches no
    // material shows "otro".
    std::string material = materialKey(split.density);
    if (keyCombo(translate("Material"), material, materialItems())) {
        setConfigValue(config, "material", material);   // the five names are always taken
        changed = true;
    }
    ImGui::PopItemWidth();
    if (changed) markEdited(ImGui::GetTime());
    logFieldNotes();

    ImGui::Dummy(ImVec2(0, 4));
    ImGui::Checkbox(translate("Regenerar al cambiar"), &autoRegenerate);

    // The button is disabled while no result is shown or a job is running.
    ImGui::BeginDisabled(!canGenerate(*this));
    ImGui::PushStyleColor(ImGuiCol_Button, kGenerateColour);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kGenerateHoveredColour);
    if (ImGui::Button(translate("Generar estructura y piezas"), ImVec2(-FLT_MIN, kGenerateHeight)))
        pressGenerate(*this);
    // Pops both button colours pushed above.
    ImGui::PopStyleColor(2);
    ImGui::EndDisabled();
    endPanel();
}

} // namespace cvl
