#include "structure/walls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "geometry/seam_join.h"
#include "structure/pattern.h"
#include "structure/x_range.h"

namespace cvl {
namespace {

// Each strip is worked out on a window this much wider on both sides. After
// the ribs, the openings and the flange offset look at most 0.8 mm away, so
// the window is exact up to kExactMm from its edges; the rest of the margin
// keeps the small-piece filter honest near the seams.
constexpr double kMarginMm = 6;
constexpr double kExactMm = 1;

struct Strip {
    int64_t w0 = 0, w1 = 0;   // window worked on
    int64_t s0 = 0, s1 = 0;   // part kept
    bool first = true, last = true;
};

struct StripWalls {
    Paths64 walls, flanges, finalRegion;
};

// dropSmallPaths, except that a contour reaching past the exact part of the
// window may belong to a larger one beyond it and is kept.
Paths64 dropSmallWithin(const Paths64& paths, double minimumMm2, const Strip& st)
{
    const int64_t v0 = st.first ? INT64_MIN : st.w0 + toUnits(kExactMm);
    const int64_t v1 = st.last ? INT64_MAX : st.w1 - toUnits(kExactMm);
    Paths64 out;
    for (const Path64& p : paths) {
        if (std::fabs(pathArea(p)) / 1e6 >= minimumMm2) {
            out.push_back(p);
            continue;
        }
        const XRange r = xRangeOf(p);
        if (r.x0 < v0 || r.x1 > v1) out.push_back(p);
    }
    return out;
}

struct Posts {
    Paths64 posts;
    Paths64 pinHoles;
    Paths64 reach;   // discs within which the ribs belong to the post
};

// Arms along every rib leaving a junction with a disc on the junction,
// closed by 1.5 mm, clipped to the area. The ribs within reach are added by
// the caller, so that the post is one piece with its walls.
Posts junctionPosts(const std::vector<const PatternNode*>& nodes, const Paths64& area,
                    const StructureParams& params)
{
    Posts out;
    Paths64 arms, discs;
    for (const PatternNode* node : nodes) {
        const double a = std::min(0.45 * node->size, params.post_arm);
        const Point64 c(toUnits(node->x), toUnits(node->y));
        for (double angle : node->armAngles)
            arms.push_back({c, Point64(toUnits(node->x + a * std::cos(angle)),
                                       toUnits(node->y + a * std::sin(angle)))});
        discs.push_back(circlePath(node->x, node->y, 0.6 * params.post_width, 32));
        if (params.pin_hole > 0)
            out.pinHoles.push_back(circlePath(node->x, node->y, params.pin_hole / 2, 24));
        out.reach.push_back(circlePath(node->x, node->y, a, 48));
    }
    const Paths64 posts = unitePaths(thickenLines(arms, params.post_width, true), discs);
    out.posts = intersectPaths(offsetPaths(offsetPaths(posts, 1.5, true), -1.5, true), area);   // closed by 1.5 mm
    return out;
}

// Appends b to a; both are regions of outer contours counter-clockwise and
// holes clockwise, so one union of the lot is the union of the regions.
void append(Paths64& a, const Paths64& b) { a.insert(a.end(), b.begin(), b.end()); }

StripWalls wallsOfStrip(const WallInputs& in, const StructureParams& params, const Strip& st,
                        int64_t y0, int64_t y1)
{
    const bool whole = st.first && st.last;
    auto clip = [&](const Paths64& p) { return whole ? p : rectClip(p, st.w0, y0, st.w1, y1); };
    const bool ibeam = params.style == "ibeam";
    const bool posts = ibeam && params.flange_height > 0;

    // Lines whose walls reach the window; the walls of the others lie wholly outside.
    const PatternParams& pp = params.patternParams;
    const int64_t lineReach = toUnits(pp.wall / 2 + 2 * std::max(pp.fillet, 0.0) + 2);
    Paths64 lines;
    for (const Path64& line : in.lines) {
        const XRange r = xRangeOf(line);
        if (whole || (r.x1 >= st.w0 - lineReach && r.x0 <= st.w1 + lineReach)) lines.push_back(line);
    }
    const Paths64 area = clip(in.patternArea);
    const Paths64 ribs = ribWalls(area, lines, pp);

    // Base, posts (inside the area, which holds the ribs too) and the ribs
    // outside the flange zone, united at once.
    Paths64 solid = clip(in.solidBase);
    Paths64 zone, pinHoles;
    if (posts) {
        // Nodes whose post, pin hole or closing reaches the window.
        const double nodeReach = std::max(std::max(params.post_arm, 0.0) + params.post_width, params.pin_hole / 2) + 4;
        std::vector<const PatternNode*> nodes;
        for (const PatternNode& n : in.nodes) {
            const int64_t x = toUnits(n.x);
            if (whole || (x >= st.w0 - toUnits(nodeReach) && x <= st.w1 + toUnits(nodeReach))) nodes.push_back(&n);
        }
        Posts made = junctionPosts(nodes, area, params);
        pinHoles = std::move(made.pinHoles);
        zone = clip(in.flangeZone);
        append(solid, made.posts);
        append(solid, intersectPaths(ribs, made.reach));
        append(solid, subtractPaths(ribs, zone));
    } else {
        append(solid, ribs);
    }
    solid = uniteAll(solid);

    solid = dropSmallWithin(openedPaths(solid, 0.2), 1, st);
    Paths64 flanges;
    if (ibeam) {
        flanges = subtractPaths(intersectPaths(ribs, zone), offsetPaths(solid, -0.3, true));
        flanges = dropSmallWithin(openedPaths(flanges, 0.05), 2, st);
    }

    // What the strip keeps: its own share, inside the inner region when the
    // rail mesh replaces everything outside it, less the pin holes; one
    // boolean per result, since each may move a vertex by a micrometre. A
    // hole across a cut becomes a notch of the outer contour, so the shares
    // of neighbouring strips meet only along the seam, edge to edge.
    const int64_t k0 = st.first ? st.w0 : st.s0, k1 = st.last ? st.w1 : st.s1;
    const Paths64 keep{{{k0, y0}, {k1, y0}, {k1, y1}, {k0, y1}}};
    Paths64 bound;
    if (in.clipToInner)
        bound = whole ? in.inner : intersectPaths(clip(in.inner), keep);
    else if (!whole)
        bound = keep;
    if (!bound.empty()) {
        bound = subtractPaths(bound, pinHoles);
        solid = intersectPaths(solid, bound);
        flanges = intersectPaths(flanges, bound);
    } else if (in.clipToInner || !whole) {
        solid.clear();   // nothing of the inner region in this strip
        flanges.clear();
    } else if (!pinHoles.empty()) {
        solid = subtractPaths(solid, pinHoles);
        flanges = subtractPaths(flanges, pinHoles);
    }

    StripWalls out;
    Paths64 final = clip(in.railTerm);
    append(final, solid);
    append(final, flanges);
    out.finalRegion = whole ? uniteAll(final) : intersectPaths(final, keep);
    out.walls = std::move(solid);
    out.flanges = std::move(flanges);
    return out;
}

// The strips side by side, their paths taken: each is cut exactly at its
// seams, so joining them only cancels the seam edges both neighbours share.
Paths64 joinStrips(std::vector<StripWalls>& parts, Paths64 StripWalls::*member, const std::vector<Strip>& strips)
{
    if (parts.size() == 1) return std::move(parts[0].*member);
    Paths64 all;
    std::vector<int64_t> seams;
    for (size_t i = 0; i < parts.size(); ++i) {
        for (Path64& p : parts[i].*member) all.push_back(std::move(p));
        if (!strips[i].first) seams.push_back(strips[i].s0);
    }
    return joinAtSeams(std::move(all), std::move(seams));
}

Box2 boundsOf(std::initializer_list<const Paths64*> sets)
{
    Box2 b;
    for (const Paths64* s : sets) {
        const Box2 c = pathsBounds(*s);
        b.x0 = std::min(b.x0, c.x0);
        b.y0 = std::min(b.y0, c.y0);
        b.x1 = std::max(b.x1, c.x1);
        b.y1 = std::max(b.y1, c.y1);
    }
    return b;
}

} // namespace

Walls buildWalls(const WallInputs& in, const StructureParams& params, const WallTiling& tiling)
{
    // Everything made lies inside the pattern area, the base or the rail term.
    const Box2 box = boundsOf({&in.patternArea, &in.solidBase, &in.railTerm});
    if (!(box.x1 >= box.x0)) return {};
    const int64_t margin = toUnits(kMarginMm);
    const int64_t x0 = toUnits(box.x0), x1 = toUnits(box.x1);
    const int64_t y0 = toUnits(box.y0) - margin, y1 = toUnits(box.y1) + margin;
    const double width = box.x1 - box.x0;
    const int64_t count = tiling.stripWidth > 0 && width > tiling.stripWidth
        ? int64_t(std::ceil(width / tiling.stripWidth)) : 1;

    std::vector<Strip> strips(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        Strip& st = strips[size_t(i)];
        st.s0 = x0 + (x1 - x0) * i / count;
        st.s1 = i + 1 == count ? x1 : x0 + (x1 - x0) * (i + 1) / count;
        st.w0 = st.s0 - margin;
        st.w1 = st.s1 + margin;
        st.first = i == 0;
        st.last = i + 1 == count;
    }

    // Each strip is written to its own slot: the result does not depend on
    // which thread did which strip.
    std::vector<StripWalls> parts(strips.size());
    int threads = tiling.threads > 0 ? tiling.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, 8);
    threads = int(std::min<size_t>(size_t(threads), strips.size()));
    parallelFor(strips.size(), unsigned(threads),
                [&](size_t i) { parts[i] = wallsOfStrip(in, params, strips[i], y0, y1); });

    Walls out;
    out.walls = joinStrips(parts, &StripWalls::walls, strips);
    out.flanges = joinStrips(parts, &StripWalls::flanges, strips);
    out.finalRegion = joinStrips(parts, &StripWalls::finalRegion, strips);
    return out;
}

} // namespace cvl
