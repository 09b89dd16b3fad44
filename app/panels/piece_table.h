// What the pieces panel shows of a result: the totals, the status mark of
// each piece and the row selection. Volumes in cm3, weights in grams.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

class App;

struct PieceTotals {
    size_t count = 0;
    double volume = 0;          // cm3
    double weight = 0;          // g
    size_t notFitting = 0;
    size_t openEdged = 0;       // pieces with open edges
};

PieceTotals pieceTotals(const std::vector<Piece>& pieces);

// "240 cm3  ·  0.30 kg  ·  bambu_x1": volume, weight in kg, printer name.
std::string totalsLine(const PieceTotals& totals, const std::string& printerName);

struct StatusMark {
    const char* text;
    std::array<float, 3> colour;    // RGB 0..1
};

// "!" for a piece that does not fit, else "?" for open edges, else "ok".
StatusMark pieceStatusMark(const Piece& piece);

// Colours of the warning lines and of the marks.
inline constexpr std::array<float, 3> kNotFittingColour{1, 0.45f, 0.35f};
inline constexpr std::array<float, 3> kOpenEdgesColour{1, 0.75f, 0.3f};
inline constexpr std::array<float, 3> kPieceOkColour{0.35f, 0.85f, 0.6f};

// A click on row `row`: the selected row is cleared, another becomes selected.
int toggledSelection(int selected, int row);

// A folder chosen for the export: kept and exported to; "" (cancelled) does nothing.
void exportToFolder(App& app, const std::string& folder);

} // namespace cvl
