/*
 * Gives each piece a fill colour: the column picks one of six hues and the row's parity picks the
 * shade, with one pale shade that replaces both for a selected piece.
 */
#include "app/piece_colour.h"

#include <imgui.h>

namespace cvl {

namespace {

constexpr std::array<float, 6> columnHues = {0.5f, 0.58f, 0.08f, 0.33f, 0.75f, 0.95f};

struct Shade {
    float saturation, value;
};
constexpr Shade oddRow = {0.5f, 0.92f};
constexpr Shade evenRow = {0.62f, 0.78f};
constexpr Shade selectedShade = {0.15f, 1.0f};

} // namespace

std::array<float, 3> pieceColour(int column, int row, bool selectedTint)
{
    const int n = static_cast<int>(columnHues.size());
    // The double modulo wraps negative columns into range: column -1 gives ((-1 % 6) + 6) % 6 = 5,
    // the last hue.
    const float hue = columnHues[static_cast<size_t>(((column % n) + n) % n)];
    // A selected tint overrides the row; a negative odd row gives -1 % 2 = -1, which also counts
    // as odd.
    const Shade shade = selectedTint ? selectedShade : (row % 2 != 0 ? oddRow : evenRow);
    std::array<float, 3> rgb{};
    ImGui::ColorConvertHSVtoRGB(hue, shade.saturation, shade.value, rgb[0], rgb[1], rgb[2]);
    return rgb;
}

} // namespace cvl
