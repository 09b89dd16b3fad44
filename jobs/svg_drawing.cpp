/*
 * Builds a plan-view SVG of the board, its structure and its pieces as one string, in millimetres
 * with the y axis negated so positive y draws upward, and writes it whole through replaceFile.
 * Layers are appended in drawing order: background, board outline, final region, piece bounds, fin
 * boxes and plugs. The piece names and the tail and nose labels come last, on top.
 */
#include "jobs/svg_drawing.h"
#include "jobs/svg_drawing_internal.h"

#include <cmath>
#include <cstdio>

#include "geometry/atomic_file.h"
#include "geometry/polygons.h"

namespace cvl {

namespace {

// The default stream format for doubles: up to six significant digits.
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string whole(double v)
{
    // Truncates toward zero for the width and height attributes, so 1890.7 gives 1890.
    return std::to_string(static_cast<long long>(std::trunc(v)));
}

const char* kLabelFont = "' font-family='Segoe UI,Arial' font-size='22' font-weight='700' "
                         "text-anchor='middle' dominant-baseline='middle' fill='#1b1b1b' stroke='#ffffff' "
                         "stroke-width='4' paint-order='stroke'>";

} // namespace

std::string svgPathData(const Paths64& paths)
{
    std::string d;
    char buf[64];
    for (const Path64& path : paths) {
        // Paths with fewer than two points are left out; every other path starts with M, continues
        // with L and is closed by Z.
        if (path.size() < 2)
            continue;
        for (size_t i = 0; i < path.size(); ++i) {
            // Dividing by 1000 gives millimetres, so an X of 1234567 is written 1234.57.
            std::snprintf(buf, sizeof buf, "%s%.2f,%.2f ", i == 0 ? "M" : "L", path[i].X / 1000.0,
                          -(path[i].Y / 1000.0));
            d += buf;
        }
        d += "Z ";
    }
    return d;
}

std::string svgText(const Board& board, const Structure& structure, const SplitResult& split)
{
    const double L = board.length;
    // The drawing reaches 30 mm past the board on every side: a 560 mm wide board gives B = 310
    // and a view 620 high.
    const double B = board.width / 2 + 30;
    std::string t;
    t += "<svg xmlns='http://www.w3.org/2000/svg' viewBox='" + num(-30) + " " + num(-B) + " " + num(L + 60) +
         " " + num(2 * B) + "' width='" + whole(L + 60) + "' height='" + whole(2 * B) + "'>\n";
    t += "<rect x='" + num(-30) + "' y='" + num(-B) + "' width='" + num(L + 60) + "' height='" + num(2 * B) +
         "' fill='#ffffff'/>\n";
    t += "<path d='" + svgPathData(board.outline) + "' fill='#eef3f7' stroke='#7a8a99' stroke-width='1'/>\n";
    t += "<path d='" + svgPathData(structure.finalRegion) + "' fill='#1f9e9a' fill-rule='nonzero'/>\n";
    for (const Piece& piece : split.pieces) {
        Box2 r = pathsBounds(piece.planned);
        // Pieces that do not fit are outlined in a darker red.
        t += "<rect x='" + num(r.x0) + "' y='" + num(-r.y1) + "' width='" + num(r.x1 - r.x0) + "' height='" +
             num(r.y1 - r.y0) + "' fill='none' stroke='" + (piece.fits ? "#e4572e" : "#d00000") +
             "' stroke-width='1.2' stroke-dasharray='6 4'/>\n";
    }
    for (const FinBox& box : structure.finBoxes) {
        // Boxes within 1 mm of the centre line are not rotated; others turn by toe, with the sign
        // flipped on the negative-y side.
        double a = std::fabs(box.y) < 1 ? 0.0 : box.toe * (box.y >= 0 ? 1 : -1);
        // A box on the centre line is written with the angle -0.
        std::string angle = std::fabs(box.y) < 1 ? "-0" : num(a);
        t += "<rect x='" + num(box.x - box.length / 2) + "' y='" + num(-box.y - box.width / 2) + "' width='" +
             num(box.length) + "' height='" + num(box.width) + "' rx='" + num(box.radius) +
             "' transform='rotate(" + angle + " " + num(box.x) + " " + num(-box.y) +
             ")' fill='#ffffff' stroke='#2b59c3' stroke-width='1.5'/>\n";
    }
    for (const Plug& plug : structure.plugs)
        t += "<circle cx='" + num(plug.x) + "' cy='" + num(-plug.y) + "' r='" + num(plug.diameter / 2) +
             "' fill='#ffffff' stroke='#c3402b' stroke-width='1.5'/>\n";
    // The piece names go over the boxes and plugs, which would hide them.
    for (const Piece& piece : split.pieces) {
        Box2 r = pathsBounds(piece.planned);
        // Names are centred on the piece bounds and cut to their first 63 bytes.
        t += "<text x='" + num((r.x0 + r.x1) / 2) + "' y='" + num(-(r.y0 + r.y1) / 2) + kLabelFont +
             piece.name.substr(0, 63) + "</text>\n";
    }
    t += "<text x='0' y='" + num(B - 8) + "' font-family='Segoe UI,Arial' font-size='14' fill='#555'>cola</text>\n";
    t += "<text x='" + num(L) + "' y='" + num(B - 8) +
         "' font-family='Segoe UI,Arial' font-size='14' fill='#555' text-anchor='end'>morro</text>\n";
    t += "</svg>\n";
    return t;
}

void writeSvg(const std::string& path, const Board& board, const Structure& structure,
              const SplitResult& split)
{
    replaceFile(path, svgText(board, structure, split));
}

} // namespace cvl
