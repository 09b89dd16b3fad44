/*
 * Draws the pieces panel for the result held in `current`: a count heading, a grey totals line,
 * coloured warning lines for pieces that do not fit or have open edges, the export buttons and a
 * scrolling four-column table of pieces. App::drawPiecesPanel computes the totals once per frame
 * with pieceTotals and passes the piece list to pieceTable, which lays out only the visible rows
 * through pieceRow. The row selection lives in App::selected and changes only through
 * toggledSelection when a row is clicked.
 */
#include <cfloat>
#include <memory>

#include <imgui.h>

#include "app/dialogs/dialogs.h"
#include "app/panels/layout.h"
#include "app/panels/piece_table.h"
#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/view/piece_colour.h"

namespace cvl {

namespace {

// Height of the export button; its width is -FLT_MIN, so it reaches the panel's right edge.
constexpr float kExportHeight = 30;
constexpr float kNameColumnWidth = 52;
constexpr float kWeightColumnWidth = 56;
constexpr float kMarkColumnWidth = 18;

// ImGui colours take four channels and the mark colours carry three, so alpha is fixed at 1
// (opaque).
ImVec4 rgb(const std::array<float, 3>& c)
{
    return ImVec4(c[0], c[1], c[2], 1);
}

// "12 piezas" in the heading font when there is one.
void countHeading(size_t count, const char* word)
{
    // PushFont and PopFont sit under the same test, so a null headingFont keeps the default font
    // and leaves the font stack balanced.
    if (headingFont) ImGui::PushFont(headingFont);
    ImGui::Text("%zu %s", count, word);
    if (headingFont) ImGui::PopFont();
}

// A zero count draws nothing, so a warning line appears only when at least one piece is affected.
// Unlike countHeading, this takes the Spanish words and translates them itself.
void countLine(size_t count, const char* spanishWords, const std::array<float, 3>& colour)
{
    if (count == 0) return;
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour));
    ImGui::TextWrapped("%zu %s", count, translate(spanishWords));
    ImGui::PopStyleColor();
}

void pieceRow(const Piece& piece, int index, int& selected)
{
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    // Scoping by the row index keeps the Selectable IDs apart when two pieces share a name.
    ImGui::PushID(index);
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(pieceColour(piece.column, piece.row, false)));
    // SpanAllColumns makes the whole row clickable. With row 3 selected, clicking row 3 clears the
    // selection and clicking row 5 selects row 5.
    if (ImGui::Selectable(piece.name.c_str(), selected == index, ImGuiSelectableFlags_SpanAllColumns))
        selected = toggledSelection(selected, index);
    ImGui::PopStyleColor();
    ImGui::PopID();
    ImGui::TableNextColumn();
    ImGui::Text("%.0f x %.0f x %.0f", piece.sizeX, piece.sizeY, piece.sizeZ);
    ImGui::TableNextColumn();
    ImGui::Text("%.0f g", piece.weight);
    ImGui::TableNextColumn();
    const StatusMark mark = pieceStatusMark(piece);
    ImGui::TextColored(rgb(mark.colour), "%s", mark.text);
}

void pieceTable(const std::vector<Piece>& pieces, int& selected)
{
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp;
    // The table takes all the remaining height, so ScrollY scrolls inside the panel. EndTable must
    // not follow a false BeginTable, which is why this returns early.
    if (!ImGui::BeginTable("pcs", 4, flags, ImVec2(0, ImGui::GetContentRegionAvail().y))) return;
    // Freezes the header row so it stays in view while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(translate("Pieza"), ImGuiTableColumnFlags_WidthFixed, kNameColumnWidth);
    ImGui::TableSetupColumn(translate("Tamaño (mm)"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(translate("Peso"), ImGuiTableColumnFlags_WidthFixed, kWeightColumnWidth);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, kMarkColumnWidth);
    ImGui::TableHeadersRow();
    // Only the rows in view are laid out: a split can give hundreds of pieces.
    ImGuiListClipper clipper;
    // The clipper counts in int, so the size is cast. DisplayStart and DisplayEnd then cover only
    // the rows that are on screen.
    clipper.Begin(static_cast<int>(pieces.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            pieceRow(pieces[size_t(i)], i, selected);
    ImGui::EndTable();
}

} // namespace

void App::drawPiecesPanel()
{
    if (!beginPanel("Piezas", "###pieces")) return;
    // The local shared_ptr copy keeps the result and its pieces alive for this whole frame, even
    // if `current` is replaced.
    const std::shared_ptr<JobResult> shown = current;
    if (!shown || shown->split.pieces.empty()) {
        ImGui::TextDisabled("%s", translate("Todavía no hay piezas."));
        endPanel();
        return;
    }
    const std::vector<Piece>& pieces = shown->split.pieces;
    const PieceTotals totals = pieceTotals(pieces);
    countHeading(totals.count, translate("piezas"));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", totalsLine(totals, config.split.printer.name).c_str());
    ImGui::PopStyleColor();
    countLine(totals.notFitting, "piezas no caben en la impresora", kNotFittingColour);
    countLine(totals.openEdged, "piezas con aristas sin cerrar", kOpenEdgesColour);

    // The export is blocked while a job runs. A cancelled folder dialog returns "", which
    // exportToFolder ignores.
    ImGui::BeginDisabled(busy);
    if (ImGui::Button(translate("Exportar STL e informe..."), ImVec2(-FLT_MIN, kExportHeight)))
        exportToFolder(*this, pickFolderDialog(window));
    ImGui::EndDisabled();
    // "Abrir carpeta" appears only once an export folder has been kept.
    if (!exportFolder.empty() && ImGui::Button(translate("Abrir carpeta"), ImVec2(-FLT_MIN, 0)))
        shellOpen(exportFolder);

    ImGui::Dummy(ImVec2(0, 4));
    // The table must be drawn last because it takes all the height that is left below it.
    pieceTable(pieces, selected);
    endPanel();
}

} // namespace cvl
