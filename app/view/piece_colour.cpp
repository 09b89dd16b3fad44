/*
 * Picks a piece's colour from a six-entry hue table by column and a saturation and value pair by
 * row parity, converting with ImGui's HSV-to-RGB helper.
 */
#include "app/view/piece_colour.h"

#include <imgui.h>

namespace cvl {

namespace {

constexpr std::array<float, 6> kColumnHues = {0.5f, 0.58f, 0.08f, 0.33f, 0.75f, 0.95f};

struct Shade {
    float saturation, value;
};
constexpr Shade kOddRow = {0.5f, 0.92f};
constexpr Shade kEvenRow = {0.62f, 0.78f};
constexpr Shade kSelectedShade = {0.15f, 1.0f};

} // namespace

std::array<float, 3> pieceColour(int column, int row, bool selectedTint)
{
    const int n = static_cast<int>(kColumnHues.size());
    // The double modulo keeps negative columns in range: column -1 gives ((-1 % 6) + 6) % 6 = 5.
    const float hue = kColumnHues[static_cast<size_t>(((column % n) + n) % n)];
    // A negative odd row gives row % 2 == -1, which is not 0 and so still counts as odd.
    const Shade shade = selectedTint ? kSelectedShade : (row % 2 != 0 ? kOddRow : kEvenRow);
    std::array<float, 3> rgb{};
    ImGui::ColorConvertHSVtoRGB(hue, shade.saturation, shade.value, rgb[0], rgb[1], rgb[2]);
    return rgb;
}

} // namespace cvl
