/*
 * Places the resin-hole cutters of one piece. pieceHoleSets fills a HoleSite from the parameters
 * and shared solids, then asks addWallHole for holes across the glue bands on a grid shared by all
 * pieces, across the stringers and, except for the ibeam style, at mid-span along the pattern
 * lines. addWallHole drops points outside the piece's rectangle or the hole area, sizes the hole
 * to the local inner height and files the cylinder by whether its reach stays clear of the rail.
 * pieceHoles merges both lists.
 */
#include "structure/resin_holes.h"

#include <algorithm>
#include <cmath>

#include "geometry/polygons.h"
#include "structure/piece_solid.h"

namespace cvl {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kHoleSegments = 32;

// Grid positions (k + 1/2) * s strictly between lo and hi, the same for every
// piece, so that the holes of two glued walls face each other.
std::vector<double> commonGrid(double lo, double hi, double s)
{
    std::vector<double> out;
    // Grid points depend only on s. Example: lo 15, hi 75, s 20 starts at k 0 (10, rejected),
    // keeps 30, 50, 70, and stops at 90.
    for (double k = std::floor(lo / s - 0.5); (k + 0.5) * s < hi; k += 1)
        if ((k + 0.5) * s > lo)
            out.push_back((k + 0.5) * s);
    return out;
}

void patternHoles(PieceHoles& cutters, const HoleSite& site, const Structure& structure,
                  const StructureParams& params)
{
    const double holeD = params.hole_d;
    const double wall = params.patternParams.wall;
    const Box2& r = site.rect;
    for (const Path64& line : structure.lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const double ax = toMm(line[k].X), ay = toMm(line[k].Y);
            const double bx = toMm(line[k + 1].X), by = toMm(line[k + 1].Y);
            // A hole lies on its segment, so segments away from the piece have none.
            if (std::max(ax, bx) < r.x0 - 0.1 || std::min(ax, bx) > r.x1 + 0.1 ||
                std::max(ay, by) < r.y0 - 0.1 || std::min(ay, by) > r.y1 + 0.1)
                continue;
            const double dx = bx - ax, dy = by - ay;
            const double len2 = dx * dx + dy * dy, len = std::sqrt(len2);
            // Segments shorter than a hole plus 6 mm get no hole.
            if (len < holeD + 6)
                continue;
            // Pattern nodes within 0.5 mm of the segment's interior split it into spans. The ends
            // 0 and 1 bound the first and last span.
            std::vector<double> ts{0, 1};
            for (const PatternNode& node : structure.nodes) {
                const double t = ((node.x - ax) * dx + (node.y - ay) * dy) / len2;
                if (!(t > 0 && t < 1))
                    continue;
                const double px = ax + t * dx - node.x, py = ay + t * dy - node.y;
                if (px * px + py * py < 0.25)
                    ts.push_back(t);
            }
            std::sort(ts.begin(), ts.end());
            // Degrees across the segment, so the hole runs through the wall.
            const double axis = std::atan2(dy, dx) * 180 / kPi + 90;
            for (size_t i = 0; i + 1 < ts.size(); ++i) {
                const double a = ts[i], b = ts[i + 1];
                // A span must be longer than a post at each end plus the hole. The hole goes at
                // the span's midpoint, 2 mm longer than the wall is thick.
                if ((b - a) * len > 2 * params.post_width + holeD) {
                    const double t = (a + b) / 2;
                    addWallHole(cutters, site, ax + t * dx, ay + t * dy, axis, wall + 2);
                }
            }
        }
    }
}

} // namespace

bool holeAreaContains(const Paths64& holeArea, double x, double y)
{
    // Coordinates are scaled by 1000 into the paths' integer units. Each path reporting the point
    // inside toggles the result, so a point inside an outline and inside a hole in it counts as
    // outside.
    const Point64 p(std::llrint(x * 1000), std::llrint(y * 1000));
    bool inside = false;
    for (const Path64& path : holeArea)
        if (path.size() >= 3 && pointInPolygon(p, path) == 1)
            inside = !inside;
    return inside;
}

void addWallHole(PieceHoles& holes, const HoleSite& site, double x, double y, double axis,
                 double length)
{
    const Box2& r = site.rect;
    // The 0.1 mm tolerance keeps holes centred on the rectangle's edge.
    if (x < r.x0 - 0.1 || x > r.x1 + 0.1 || y < r.y0 - 0.1 || y > r.y1 + 0.1)
        return;
    if (!site.holeArea || !holeAreaContains(*site.holeArea, x, y))
        return;
    const double zb = site.bottom(x, y), zt = site.top(x, y);
    // The hole shrinks to leave the clearance above and below. Example: height 20, clearance 3,
    // holeD 10 keeps 10; height 12 gives 6; anything under 5 mm, or NaN, is dropped.
    const double d = std::min(zt - zb - 2 * site.clearance, site.holeD);
    if (!(d >= 5))
        return;
    // Axis z, tilted into plan view along y, then turned to `axis`.
    const WallHole at{x, y, (zt + zb) / 2, axis, d / 2, length, kHoleSegments};
    const Solid hole = placeSolid(cutterCylinder(at.radius, length, at.segments), x, y, at.z, axis - 90, 90);
    // Reach is half the diagonal of the hole's side section. Example: hole_d 8 gives clearReach
    // 6.5; seam 4 gives length 6, so hypot(3, 4) = 5 and the hole is clear.
    const bool clear = std::hypot(length / 2, d / 2) <= site.clearReach;
    (clear ? holes.clearOfRail : holes.nearRail).push_back(hole);
    (clear ? holes.clearOfRailAt : holes.nearRailAt).push_back(at);
}

void addWallHole(std::vector<Solid>& cutters, const HoleSite& site, double x, double y,
                 double axis, double length)
{
    // The drill records are dropped; clear holes come before near ones.
    PieceHoles holes;
    addWallHole(holes, site, x, y, axis, length);
    for (std::vector<Solid>* list : {&holes.clearOfRail, &holes.nearRail})
        cutters.insert(cutters.end(), list->begin(), list->end());
}

PieceHoles pieceHoleSets(const Box2& rect, const Structure& structure,
                         const StructureParams& params, const SplitParams& split,
                         const SharedSolids& shared)
{
    PieceHoles holes;
    if (!params.wall_holes || !(params.hole_d > 0))
        return holes;
    HoleSite site;
    site.rect = rect;
    site.holeArea = &shared.holeArea;
    site.bottom = shared.bottom;
    site.top = shared.top;
    site.holeD = params.hole_d;
    // An I-beam keeps the flange height plus 1.5 mm free above and below.
    site.clearance = params.style == "ibeam" ? structure.flangeHeight + 1.5 : 3;
    // The hole area keeps centres hole_d / 2 + 3 inside the inner region; the
    // rail reaches 0.3 into it, and 0.2 more covers the chords of the offsets.
    site.clearReach = params.hole_d / 2 + 3 - 0.3 - 0.2;

    const double s = params.hole_spacing, seam = split.seam;
    if (s > 0) {
        for (double y : commonGrid(rect.y0, rect.y1, s)) {
            // The seam band is half a seam wide at each edge; the hole runs across it with 1 mm to
            // spare at each end.
            addWallHole(holes, site, rect.x0 + seam / 2, y, 0, seam + 2);
            addWallHole(holes, site, rect.x1 - seam / 2, y, 0, seam + 2);
        }
        for (double x : commonGrid(rect.x0, rect.x1, s)) {
            addWallHole(holes, site, x, rect.y0 + seam / 2, 90, seam + 2);
            addWallHole(holes, site, x, rect.y1 - seam / 2, 90, seam + 2);
        }
        std::vector<double> stringers;
        if (params.stringer > 0)
            stringers.push_back(0);
        for (double o : params.extra_stringers) {
            stringers.push_back(o);
            stringers.push_back(-o);
        }
        const double width = params.stringer > 0 ? params.stringer : params.patternParams.wall;
        // Stringers lie at y 0 and at each extra offset on both sides, and only those past the
        // seam bands get holes, on x steps from x0 + s/2.
        for (double ys : stringers)
            if (ys > rect.y0 + seam && ys < rect.y1 - seam)
                for (double x = rect.x0 + s / 2; x < rect.x1; x += s)
                    addWallHole(holes, site, x, ys, 90, width + 2);
    }
    if (params.style != "ibeam")
        patternHoles(holes, site, structure, params);
    return holes;
}

std::vector<Solid> pieceHoles(const Box2& rect, const Structure& structure,
                              const StructureParams& params, const SplitParams& split,
                              const SharedSolids& shared)
{
    PieceHoles holes = pieceHoleSets(rect, structure, params, split, shared);
    // Clear holes first, then those near the rail.
    std::vector<Solid> all = std::move(holes.clearOfRail);
    all.insert(all.end(), holes.nearRail.begin(), holes.nearRail.end());
    return all;
}

} // namespace cvl
