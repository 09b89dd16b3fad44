/*
 * Tests the pure helpers of the pieces table: totals and their text line, each piece's status
 * mark, row selection and the export folder choice. The local piece helper sets only volume,
 * weight, fit and open edges, the fields these tests vary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panels/piece_table.h"
#include "app/program/app.h"

using namespace cvl;

namespace {

Piece piece(double volume, double weight, bool fits = true, uint64_t openEdges = 0)
{
    Piece p;
    p.volume = volume;
    p.weight = weight;
    p.fits = fits;
    p.openEdges = openEdges;
    return p;
}

} // namespace

TEST(PieceTotals, SumsVolumeAndWeightAndShowsThePanelsPrinterName)
{
    const std::vector<Piece> pieces = {piece(100, 120), piece(60, 80), piece(80, 100)};
    const PieceTotals t = pieceTotals(pieces);
    EXPECT_EQ(t.count, 3u);
    // 100 + 60 + 80 gives 240 cm3, and 120 + 80 + 100 g gives 0.30 kg. The printer name is
    // appended unchanged, whether preset or custom.
    EXPECT_EQ(totalsLine(t, "bambu_x1"), "240 cm3  \xC2\xB7  0.30 kg  \xC2\xB7  bambu_x1");
    EXPECT_EQ(totalsLine(t, "custom"), "240 cm3  \xC2\xB7  0.30 kg  \xC2\xB7  custom");
    EXPECT_EQ(t.notFitting, 0u);
    EXPECT_EQ(t.openEdged, 0u);
}

TEST(PieceTotals, CountsPiecesThatDoNotFitAndPiecesWithOpenEdgesSeparately)
{
    // Open edges are counted whether or not a piece fits: the first and third pieces give
    // openEdged 2. The first two pieces give notFitting 2.
    const std::vector<Piece> pieces = {piece(1, 1, false, 3), piece(1, 1, false, 0), piece(1, 1, true, 1),
                                       piece(1, 1, true, 0)};
    const PieceTotals t = pieceTotals(pieces);
    EXPECT_EQ(t.notFitting, 2u);
    EXPECT_EQ(t.openEdged, 2u);
    // An empty list gives a count of zero.
    EXPECT_EQ(pieceTotals({}).count, 0u);
}

TEST(PieceStatusMark, ANonFittingPieceShowsOnlyTheBangThenOpenEdgesThenOk)
{
    struct Case {
        bool fits;
        uint64_t openEdges;
        std::string mark;
        std::array<float, 3> colour;
    };
    // A piece that does not fit shows ! even with open edges. Only fitting pieces show ? or ok.
    const Case cases[] = {
        {false, 4, "!", kNotFittingColour},
        {false, 0, "!", kNotFittingColour},
        {true, 1, "?", kOpenEdgesColour},
        {true, 0, "ok", kPieceOkColour},
    };
    for (const Case& c : cases) {
        const StatusMark m = pieceStatusMark(piece(1, 1, c.fits, c.openEdges));
        EXPECT_EQ(m.text, c.mark);
        EXPECT_EQ(m.colour, c.colour);
    }
}

TEST(PieceSelection, ClickingTheSelectedRowClearsItAndAnotherRowSelectsIt)
{
    // The first argument is the selected row and the second the clicked row; -1 means none is
    // selected.
    EXPECT_EQ(toggledSelection(-1, 0), 0);
    EXPECT_EQ(toggledSelection(0, 0), -1);
    EXPECT_EQ(toggledSelection(0, 2), 2);
    EXPECT_EQ(toggledSelection(2, 2), -1);
}

TEST(ExportAction, ACancelledFolderDialogChangesNothingAndAChosenFolderIsKept)
{
    App app;
    app.busy = true;   // the runner refuses: only the folder is looked at
    // An empty path stands for a cancelled dialog and leaves the folder as it was, before and
    // after a folder is chosen.
    exportToFolder(app, "");
    EXPECT_EQ(app.exportFolder, "");
    exportToFolder(app, "/tmp/piezas");
    EXPECT_EQ(app.exportFolder, "/tmp/piezas");
    exportToFolder(app, "");
    EXPECT_EQ(app.exportFolder, "/tmp/piezas");
}
