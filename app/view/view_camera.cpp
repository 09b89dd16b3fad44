/*
 * Turns view settings into camera numbers for the 3-D view: the point to aim at and the distance
 * from it, the projection volume, and how far each piece moves when exploded. The functions take
 * plain values and make no OpenGL calls.
 */
#include "app/view/view_camera.h"

#include <algorithm>
#include <cmath>

namespace cvl {

namespace {

constexpr double kBedDistanceFactor = 2.8;
constexpr float kPiApprox = 3.14159f;

} // namespace

bool bedModeActive(bool bedView, bool hasResult, int selected, size_t pieceCount)
{
    // The cast comes after the selected >= 0 test, so a negative selection never wraps to a huge
    // index.
    return bedView && hasResult && selected >= 0 && size_t(selected) < pieceCount;
}

CameraAim bedAim(const PrinterPreset& printer)
{
    CameraAim aim;
    // For example, a 220 x 220 x 250 bed gives distance 700 and target (110, 110, 62.5).
    aim.distance = kBedDistanceFactor * std::max({printer.bedX, printer.bedY, printer.bedZ});
    aim.target = {printer.bedX / 2, printer.bedY / 2, printer.bedZ / 4};
    return aim;
}

CameraAim boardAim(float distance, const Board& board, bool customTarget,
                   const std::array<double, 3>& target)
{
    CameraAim aim;
    aim.distance = distance;
    aim.target = customTarget ? target : std::array<double, 3>{board.length / 2, 0, board.maxThickness / 2};
    return aim;
}

ViewVolume viewVolume(bool ortho, double distance, float fov, int width, int height)
{
    const float d = static_cast<float>(distance);
    const float a = float(width) / float(height);
    // The near plane grows with distance but stays at least 1 mm; the far plane reaches 20 times
    // the distance plus 5000 mm.
    const float n = std::max(0.02f * d, 1.0f);
    const float f = 20 * d + 5000;
    const float t = std::tan(fov / 2 * kPiApprox / 180);
    ViewVolume v;
    v.ortho = ortho;
    // Ortho takes its half height at the target's distance, so the target keeps about the size it
    // had in perspective; the near plane of -f keeps geometry behind the eye visible.
    const float half = ortho ? d * t : n * t;
    v.left = -half * a;
    v.right = half * a;
    v.bottom = -half;
    v.top = half;
    v.nearPlane = ortho ? -f : n;
    v.farPlane = f;
    return v;
}

Vec3 explodeOffset(const Box2& rect, double boardLength, float explode)
{
    const double cx = (rect.x0 + rect.x1) / 2, cy = (rect.y0 + rect.y1) / 2;
    // For example, at explode 1 a piece centred 100 mm before the board's middle with cy 30 moves
    // by (-35, 36, 20).
    return {0.35 * explode * (cx - boardLength / 2), 1.2 * explode * cy, 20.0 * explode};
}

} // namespace cvl
