/*
 * Refuses a placed board in millimetres that is longer, wider or thicker than the limits of
 * board_limits.h, with a Spanish message giving its size, those limits and the file path.
 */
#include "import/board_limits.h"

#include <cstdio>
#include <stdexcept>

namespace cvl {

void checkBoardSize(double length, double width, double thickness, const std::string& path)
{
    // A NaN measure fails its comparison here, so it is refused too.
    if (length <= kMaxBoardLength && width <= kMaxBoardWidth && thickness <= kMaxBoardThickness)
        return;
    char text[400];
    std::snprintf(text, sizeof text,
                  "La tabla mide %.0f x %.0f x %.0f mm, más que cualquier tabla de surf (como mucho "
                  "%.0f x %.0f x %.0f mm). Revisa las unidades, o si el archivo tiene puntos sueltos "
                  "lejos de la tabla: ",
                  length, width, thickness, kMaxBoardLength, kMaxBoardWidth, kMaxBoardThickness);
    throw std::runtime_error(text + path);
}

} // namespace cvl
