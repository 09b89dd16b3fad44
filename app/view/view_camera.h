// Camera arithmetic of the 3-D view, apart from OpenGL: bed mode,
// projection volume and the explode offsets. Lengths in mm, angles in degrees.
#pragma once

#include <array>
#include <cstddef>

#include "geometry/records.h"

namespace cvl {

// The selected piece alone on the printer bed: asked for, and the selection
// names an existing piece of a shown result.
bool bedModeActive(bool bedView, bool hasResult, int selected, size_t pieceCount);

struct CameraAim {
    double distance = 0;
    std::array<double, 3> target{0, 0, 0};
};

// Bed mode looks at a quarter of the build height over the bed's centre from
// 2.8 times its largest size.
CameraAim bedAim(const PrinterPreset& printer);
// Board view: the custom target when given, else the middle of the board.
CameraAim boardAim(float distance, const Board& board, bool customTarget,
                   const std::array<double, 3>& target);

// The projection volume for a view of w x h pixels (glOrtho or glFrustum).
struct ViewVolume {
    bool ortho = false;
    double left = 0, right = 0, bottom = 0, top = 0, nearPlane = 0, farPlane = 0;
};
ViewVolume viewVolume(bool ortho, double distance, float fov, int width, int height);

// Shift of a piece whose cut rectangle is `rect` at explode factor e: fanned
// out along the board, spread across it and lifted by up to 20 mm.
Vec3 explodeOffset(const Box2& rect, double boardLength, float explode);

} // namespace cvl
