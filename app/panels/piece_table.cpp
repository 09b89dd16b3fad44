/*
 * Summarises pieces for the pieces table: the totals and their line, each row's status mark, row
 * selection toggling and starting an export.
 */
#include "app/panels/piece_table.h"

#include <cstdio>

#include "app/panels/translate.h"
#include "app/program/app.h"

namespace cvl {

PieceTotals pieceTotals(const std::vector<Piece>& pieces)
{
    PieceTotals t;
    t.count = pieces.size();
    for (const Piece& p : pieces) {
        t.volume += p.volume;
        t.weight += p.weight;
        if (!p.fits) ++t.notFitting;
        if (p.openEdges > 0) ++t.openEdged;
    }
    return t;
}

std::string totalsLine(const PieceTotals& totals, const std::string& printerName)
{
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%.0f cm3  \xC2\xB7  %.2f kg  \xC2\xB7  ", totals.volume,
                  totals.weight / 1000);
    return numbers + printerName;
}

StatusMark pieceStatusMark(const Piece& piece)
{
    // Not fitting outranks open edges, so a piece with both gets "!".
    if (!piece.fits) return {"!", kNotFittingColour};
    if (piece.openEdges > 0) return {"?", kOpenEdgesColour};
    return {"ok", kPieceOkColour};
}

int toggledSelection(int selected, int row)
{
    // Choosing the selected row again gives -1, no selection.
    return selected == row ? -1 : row;
}

void exportToFolder(App& app, const std::string& folder)
{
    // An empty folder starts no export and leaves exportFolder as it was.
    if (folder.empty()) return;
    app.exportFolder = folder;
    app.start(Task::Export, translate("Exportando..."));
}

} // namespace cvl
