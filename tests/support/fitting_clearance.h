// How far each fin box and plug, as the plan draws it, stays inside the
// board's outline: the least distance between the two boundaries, or, when
// the fitting reaches outside, minus the depth of its deepest overhang.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/polygons.h"

namespace cvl::test {

struct PlanPoint {
    double x = 0, y = 0;
};
using PlanRing = std::vector<PlanPoint>;

struct FittingClearance {
    std::string name;
    double x = 0, y = 0;
    double mm = 0;   // negative: reaches outside the outline by that much
};

// The box as the plan draws it: length x width with rounded corners, turned
// by the toe (a box on the centre line is not turned).
inline PlanRing drawnBox(const FinBox& b)
{
    const double hl = b.length / 2, hw = b.width / 2;
    const double r = std::clamp(b.radius, 0.0, std::min(hl, hw));
    const double turn = std::fabs(b.y) < 1 ? 0.0 : -(b.y >= 0 ? 1 : -1) * b.toe * std::numbers::pi / 180;
    const double c = std::cos(turn), s = std::sin(turn);
    const double corners[4][2] = {{hl - r, hw - r}, {-(hl - r), hw - r}, {-(hl - r), -(hw - r)}, {hl - r, -(hw - r)}};
    PlanRing ring;
    for (int q = 0; q < 4; ++q)
        for (int j = 0; j <= 12; ++j) {
            const double phi = (90.0 * q + 7.5 * j) * std::numbers::pi / 180;
            const double u = corners[q][0] + r * std::cos(phi), v = corners[q][1] + r * std::sin(phi);
            ring.push_back({b.x + u * c - v * s, b.y + u * s + v * c});
        }
    return ring;
}

inline PlanRing drawnPlug(const Plug& p)
{
    PlanRing ring;
    for (int i = 0; i < 64; ++i) {
        const double a = 2 * std::numbers::pi * i / 64;
        ring.push_back({p.x + p.diameter / 2 * std::cos(a), p.y + p.diameter / 2 * std::sin(a)});
    }
    return ring;
}

namespace detail {

inline double pointSegment(PlanPoint p, PlanPoint a, PlanPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

inline double cross(PlanPoint o, PlanPoint a, PlanPoint b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline bool segmentsCross(PlanPoint a, PlanPoint b, PlanPoint c, PlanPoint d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

inline bool insideRing(PlanPoint p, const PlanRing& ring)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            in = !in;
    return in;
}

// Least distance from p to the rings' edges.
inline double toEdges(PlanPoint p, const std::vector<PlanRing>& rings)
{
    double best = 1e300;
    for (const PlanRing& r : rings)
        for (size_t i = 0; i < r.size(); ++i)
            best = std::min(best, pointSegment(p, r[i], r[(i + 1) % r.size()]));
    return best;
}

} // namespace detail

// Even-odd over the outline's paths, as the board's outline is made.
inline double clearanceToOutline(const PlanRing& shape, const Paths64& outline)
{
    std::vector<PlanRing> rings;
    for (const Path64& path : outline) {
        PlanRing r;
        for (const Point64& q : path) r.push_back({toMm(q.X), toMm(q.Y)});
        if (r.size() >= 3) rings.push_back(std::move(r));
    }
    auto insideOutline = [&](PlanPoint p) {
        int n = 0;
        for (const PlanRing& r : rings) n += detail::insideRing(p, r);
        return n % 2 == 1;
    };
    bool crossing = false;
    for (const PlanRing& r : rings)
        for (size_t i = 0; i < r.size() && !crossing; ++i)
            for (size_t k = 0; k < shape.size() && !crossing; ++k)
                crossing = detail::segmentsCross(r[i], r[(i + 1) % r.size()], shape[k], shape[(k + 1) % shape.size()]);
    const bool allInside = std::all_of(shape.begin(), shape.end(), insideOutline);
    if (!crossing && allInside) {
        double best = 1e300;
        for (const PlanPoint& p : shape) best = std::min(best, detail::toEdges(p, rings));
        for (const PlanRing& r : rings)
            for (const PlanPoint& q : r) best = std::min(best, detail::toEdges(q, {shape}));
        return best;
    }
    double overhang = 0;
    for (const PlanPoint& p : shape)
        if (!insideOutline(p)) overhang = std::max(overhang, detail::toEdges(p, rings));
    for (const PlanRing& r : rings)
        for (const PlanPoint& q : r)
            if (detail::insideRing(q, shape)) overhang = std::max(overhang, detail::toEdges(q, {shape}));
    return -overhang;
}

inline std::vector<FittingClearance> fittingClearances(const Board& board, const Structure& s)
{
    std::vector<FittingClearance> out;
    for (const FinBox& b : s.finBoxes)
        out.push_back({b.name, b.x, b.y, clearanceToOutline(drawnBox(b), board.outline)});
    for (const Plug& p : s.plugs)
        out.push_back({"tapón " + p.name, p.x, p.y, clearanceToOutline(drawnPlug(p), board.outline)});
    return out;
}

} // namespace cvl::test
