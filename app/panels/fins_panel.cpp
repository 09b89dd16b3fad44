/*
 * Draws the fins panel: setup combos and box fields, the editable fin-box position table, the
 * hand-edited line, plug editors and wall holes. Each section helper reports whether it changed
 * the structure parameters. drawFinsPanel ORs these and marks the configuration edited once per
 * frame, then logs the field notes gathered by noteFieldEdit. The panel edits config.params
 * directly, and the table's rows come from shownFinBoxes, so hand-edited boxes take the place of
 * the generated ones.
 */
#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/panels/fin_edits.h"
#include "app/panels/label_column.h"
#include "app/panels/layout.h"
#include "app/panels/plug_editor.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "app/program/app.h"

namespace cvl {

namespace {

// Least label column width in pixels; itemWidthForLabels widens it when a translated label needs
// more.
constexpr float kFinsLabelWidth = 150;
const ImVec4 kHeadingColour{0.45f, 0.82f, 0.80f, 1};
const ImVec4 kWarningColour{1, 0.78f, 0.35f, 1};

struct CellFormat {
    FinCell cell;
    float speed;
    const char* format;
};

// Table column order; positions step by 1 mm with no decimals, angles by 0.1 with one decimal.
constexpr CellFormat kCellFormats[] = {
    {FinCell::X, 1, "%.0f"},
    {FinCell::Y, 1, "%.0f"},
    {FinCell::Toe, 0.1f, "%.1f"},
    {FinCell::Cant, 0.1f, "%.1f"},
};

void greyWrapped(const char* spanishText)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", translate(spanishText));
    ImGui::PopStyleColor();
}

bool customBoxFields(FinBox& box)
{
    bool changed = false;
    changed |= dragDouble(translate("Largo hueco (mm)"), box.length, 0.5f, 20, 300, "%.1f");
    changed |= dragDouble(translate("Ancho hueco (mm)"), box.width, 0.1f, 5, 60, "%.1f");
    changed |= dragDouble(translate("Profundidad (mm)"), box.depth, 0.1f, 5, 60, "%.1f");
    changed |= dragDouble(translate("Radio esquinas (mm)"), box.radius, 0.1f, 0, 30, "%.1f");
    return changed;
}

bool finSection(StructureParams& p)
{
    bool changed = false;
    sectionHeading("Quillas");
    // Disabled while hand-edited boxes exist, since the table then shows those instead of the
    // setup's positions.
    ImGui::BeginDisabled(!p.customFins.empty());
    changed |= keyCombo(translate("Configuración"), p.fins, finSetupItems());
    ImGui::EndDisabled();
    changed |= keyCombo(translate("Sistema de cajetín"), p.fin_system, finSystemItems());
    // Box dimension fields only appear for the custom system.
    if (p.fin_system == "custom") changed |= customBoxFields(p.custom_box);
    changed |= ImGui::Checkbox(translate("Usar medidas del cajetín del .s3dx"), &p.fin_size_from_file);
    changed |= dragDouble(translate("Cant laterales (°)"), p.fin_cant, 0.1f, 0, 15, "%.1f");
    delayedTooltip("Inclinación hacia el canto de las quillas laterales");
    changed |= dragDouble(translate("Toe laterales (°)"), p.fin_toe, 0.1f, 0, 10, "%.1f");
    delayedTooltip("Giro de la parte delantera del cajetín hacia el larguero");
    changed |= dragDouble(translate("Pared cajetín (mm)"), p.box_wall, 0.5f, 2, 20, "%.0f");
    delayedTooltip("Material macizo alrededor de cada cajetín");
    changed |= dragDouble(translate("Holgura (mm)"), p.box_clearance, 0.01f, 0, 2, "%.2f");
    delayedTooltip("Juego por lado entre el cajetín y su hueco");
    return changed;
}

// The position table; true when a cell edit was taken.
bool positionTable(StructureParams& p, std::vector<FinBox> shown)
{
    if (shown.empty()) {
        greyWrapped("Genera la estructura para ver las quillas.");
        return false;
    }
    // One name column plus one per entry of kCellFormats.
    if (!ImGui::BeginTable("fins", 5, ImGuiTableFlags_RowBg)) return false;
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthStretch);
    for (const CellFormat& f : kCellFormats)
        ImGui::TableSetupColumn(finCellHeader(f.cell), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    bool changed = false;
    for (size_t row = 0; row < shown.size(); ++row) {
        // Row and cell ids keep the identical "##v" labels of different cells apart.
        ImGui::PushID(static_cast<int>(row));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(shown[row].name.c_str());
        for (const CellFormat& f : kCellFormats) {
            ImGui::TableNextColumn();
            ImGui::PushID(static_cast<int>(f.cell));
            ImGui::SetNextItemWidth(-FLT_MIN);
            const std::string name = shown[row].name + " " + finCellHeader(f.cell);
            const FieldEdit edit =
                dragField("##v", finCellValue(shown[row], f.cell), f.speed, f.format, nullptr, nullptr, name.c_str());
            if (edit.edited) {
                EditOutcome outcome = applyFinCellEdit(p, shown, row, f.cell, edit.value);
                noteFieldEdit(edit, std::move(outcome.notes));
                if (outcome.changed) {
                    // Later cells in this frame read the hand-edited list, so a second edit in the
                    // same frame builds on the first instead of discarding it.
                    shown = p.customFins;
                    changed = true;
                }
            }
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
    return changed;
}

bool handEditedLine(StructureParams& p)
{
    if (p.customFins.empty()) return false;
    ImGui::TextColored(kHeadingColour, "%s", translate("Editadas a mano"));
    const char* back = translate("Volver a la configuración");
    // Beside the text when it fits, else below it: never past the panel's edge.
    const float buttonWidth = ImGui::CalcTextSize(back).x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine();
    // After SameLine, a new line drops the button below the text when the space left is narrower
    // than it.
    if (ImGui::GetContentRegionAvail().x < buttonWidth) ImGui::NewLine();
    if (!ImGui::SmallButton(back)) return false;
    // Clearing the hand-edited boxes returns the table to the setup's positions and enables the
    // setup combo again.
    p.customFins.clear();
    return true;
}

bool holeSection(StructureParams& p)
{
    bool changed = false;
    sectionHeading("Agujeros en las paredes");
    changed |= ImGui::Checkbox(translate("Conectar todas las celdas"), &p.wall_holes);
    delayedTooltip("Agujeros redondos en largueros, encolados y paredes macizas para que pase la resina y el aire");
    // Diameter and spacing are shown only while holes are on.
    if (p.wall_holes) {
        changed |= dragDouble(translate("Diámetro (mm)"), p.hole_d, 0.2f, 4, 40, "%.1f");
        changed |= dragDouble(translate("Separación (mm)"), p.hole_spacing, 1, 20, 300, "%.0f");
    }
    return changed;
}

} // namespace

void App::drawFinsPanel()
{
    if (!beginPanel("Quillas", "###fins")) return;
    StructureParams& p = config.params;
    bool changed = false;
    // One label column for the whole panel, so its fields line up.
    const float itemWidth = itemWidthForLabels(
        kFinsLabelWidth, {"Configuración", "Sistema de cajetín", "Largo hueco (mm)", "Ancho hueco (mm)",
                         "Profundidad (mm)", "Radio esquinas (mm)", "Cant laterales (°)", "Toe laterales (°)",
                         "Pared cajetín (mm)", "Holgura (mm)", "x (mm)", "y (mm)", "Diámetro (mm)",
                         "Separación (mm)"});

    // The same width is pushed again for the plug and hole sections below; the table in between
    // uses its own stretched columns.
    ImGui::PushItemWidth(itemWidth);
    changed |= finSection(p);
    ImGui::PopItemWidth();
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::TextWrapped("%s", translate("Medidas aproximadas: comprueba con tu cajetín o su plantilla de "
                                       "fresado antes de imprimir."));
    ImGui::PopStyleColor();

    ImGui::Dummy(ImVec2(0, 4));
    greyWrapped("Posiciones (mm desde la cola y desde el centro)");
    // When current.get() is null and nothing is hand-edited, the list is empty and the table shows
    // a hint instead.
    changed |= positionTable(p, shownFinBoxes(p, current.get()));
    changed |= handEditedLine(p);

    ImGui::PushItemWidth(itemWidth);
    sectionHeading("Tapones");
    plugEditor(changed, translate("Tapón de leash"), p.leash);
    plugEditor(changed, translate("Tapón de aireado"), p.vent);
    changed |= holeSection(p);
    ImGui::PopItemWidth();

    // Marks the edit with the current time once per frame, after every section has run.
    if (changed) markEdited(ImGui::GetTime());
    // Runs every frame, changed or not, because a refused cell edit can carry a note while keeping
    // the old value.
    logFieldNotes();
    endPanel();
}

} // namespace cvl
