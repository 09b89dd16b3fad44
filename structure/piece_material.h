// The walls and flanges of a piece extruded between the skins, tried again
// with mended regions and on other grids until the extrusion closes.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "geometry/records.h"
#include "geometry/solid.h"
#include "geometry/wall_hole.h"

namespace cvl {

// Flange strips narrower than twice these beside the walls are dropped (mm),
// the narrowest first, and so are flange crumbs smaller than this (mm2).
inline constexpr double kSlivers[] = {0.005, 0.02, 0.05};
inline constexpr double kCrumbMm2 = 0.01;
// Points closer than this to the line through their neighbours go when a
// region is cleaned (um).
inline constexpr double kCleanUm = 5.0;

// A region cleaned as the extrusion cleans its regions.
Paths64 cleaned(const Paths64& paths);

// Walls (and flanges) of a piece as solids, before the rail joins them.
struct PieceMaterial {
    std::vector<Solid> solids;   // one when walls and flanges came out as one extrusion
    std::vector<Mesh> loose;     // meshes that did not close, wall mesh first
    bool single = false;         // walls and flanges came from one extrusion
    std::vector<bool> drilled;   // per hole asked for: drilled into the single solid
};

// Walls and flanges in one extrusion, the flanges as two slabs beside the
// walls, when `together` is set and that makes a closed solid (on the usual
// grid, else on another); otherwise (and for the old behaviour) a wall solid
// and a flange solid, to be united. Walls and flanges stay a hair inside the
// skins, unless `railStrips` are given: those are full-height regions lifted
// with the walls (the outer strips of the rail band), nothing is joined to
// the result, and walls and flanges are never separate solids. When the
// first try does not close, `spare` (if given) says on how many threads the
// later tries may run; the result is the same on any number. `holes` that
// pass through plain walls are drilled into the single extrusion.
PieceMaterial extrudePieceMaterial(const Paths64& walls, const Paths64& flanges, double flangeHeight,
                                   const HeightFn& bottom, const HeightFn& top,
                                   const std::optional<Paths64>& fine, bool together = true,
                                   const std::vector<Paths64>* railStrips = nullptr,
                                   const std::function<unsigned()>& spare = {},
                                   const std::vector<WallHole>& holes = {});

} // namespace cvl
