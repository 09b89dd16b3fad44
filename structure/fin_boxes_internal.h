// Test seams of fin_boxes.cpp: the layout, footprints and fitting moves, checked alone.
#pragma once

#include "structure/fin_boxes.h"

namespace cvl {

// The boxes of the structure: hand-entered fins win, then the design file's
// boxes or a standard setup, sized from the catalogue entry of fin_system.
std::vector<FinBox> layoutFinBoxes(const Board& board, const StructureParams& params);

// "single", "twin", "thruster", "quad" or "five" with the default box sizes;
// any other name gives no boxes.
std::vector<FinBox> presetFinBoxes(const std::string& setup, const Board& board,
                                   double cant, double toe);

// Left (name + " L", y < 0) then right box, inset from the outline at x;
// nothing when the board is not wider there than inset + 10 on each side.
void addBoxPair(std::vector<FinBox>& boxes, const Board& board, const std::string& name,
                double x, double inset, double toe, double cant);

// The cavity grown by wall on every side, widened for the cant of a box that
// is not printed, turned by the toe: 52 points, counter-clockwise.
Path64 boxFootprint(const FinBox& box, double wall);

// Appends the plug and its footprint circle when the setting is enabled with
// a positive diameter; a negative x in the setting takes autoX.
void addPlug(Structure& structure, Paths64& footprints, const StructureParams& params,
             const std::string& name, const PlugSpec& setting, double autoX);
Path64 plugFootprint(const Plug& plug, double wall);

// Automatic leash position: behind the boxes near the centre line, and never
// with its cavity on a box's footprint (then just ahead of that box).
double autoLeashX(const std::vector<FinBox>& boxes, const StructureParams& params);
double autoVentX(const Board& board);

// Moves every box whose cavity would reach into the rail or out of the
// region: a box off the centre line (with its mirror, when it has one)
// inward, by at most half its distance from the centre line, then forward as
// well when that is not enough; a box on the centre line forward. A moved box
// keeps clear of the other boxes and never passes the middle of the board;
// one with no such place is removed. One entry per box moved or removed.
std::vector<FittingMove> keepBoxesInside(std::vector<FinBox>& boxes, const Paths64& region,
                                         const StructureParams& params, double boardLength);

// The same for the plugs: forward along the board, clear of the boxes.
std::vector<FittingMove> keepPlugsInside(std::vector<Plug>& plugs, const std::vector<FinBox>& boxes,
                                         const Paths64& region, const StructureParams& params,
                                         double boardLength);

} // namespace cvl
