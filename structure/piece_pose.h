// How a piece rests on the bed: tilted, within limits, onto the face of its
// convex hull that leaves the least volume between the bed and its lowest
// surface, which is what a slicer would have to hold up with supports.
#pragma once

#include <array>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// The steepest a piece is tilted from the way it lies in the board, degrees.
constexpr double kMaxRestTilt = 20;
// The grid on which the support under a piece is measured, mm.
constexpr double kSupportCell = 1;

// A rotation about the origin, the rows of its matrix.
struct Turn {
    std::array<Vec3, 3> rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

Vec3 turned(const Turn& turn, const Vec3& p);
// The inverse rotation.
Vec3 unturned(const Turn& turn, const Vec3& p);
// The shortest rotation that points the unit vector `down` straight down (-z).
Turn turnDown(const Vec3& down);

// Volume (mm3) between the lowest point of the turned mesh and its lowest
// surface, over the centre of every `cell` mm square that the mesh covers.
double supportVolume(const Mesh& mesh, const Turn& turn, double cell);

// The outward normals of the faces of the mesh's convex hull that point at
// most `maxTilt` degrees away from straight down, one per plane, in a fixed
// order (least tilted first).
std::vector<Vec3> restDirections(const Mesh& mesh, double maxTilt);

struct RestPose {
    Turn turn;            // board coordinates to the bed, before a 90-degree turn to fit
    double tilt = 0;      // degrees from the way the piece lies in the board
    double support = 0;   // mm3, see supportVolume
    bool fits = false;    // fits the bed with its margins in this pose
};

// Supports within this share (plus a cubic millimetre) of the least count as
// equal; the least tilted of those wins, then the lowest direction (x, y).
constexpr double kSupportTie = 0.01;

// Among the way the piece lies and the rest directions within kMaxRestTilt,
// the pose needing the least support of those that fit the bed; the way it
// lies when none fits.
RestPose chooseRestPose(const Mesh& mesh, const SplitParams& split);

} // namespace cvl
