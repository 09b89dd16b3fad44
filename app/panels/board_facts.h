// The texts of the board facts table: sizes in millimetres with inches,
// volumes in litres.
#pragma once

#include <string>

namespace cvl {

inline constexpr double kMmPerInch = 25.4;

// "1829 mm  (6'0.0")": feet and inches from the length rounded to tenths of an inch.
std::string lengthText(double mm);

// "%.0f mm  (%.2f")".
std::string widthText(double mm);

// "%.1f mm  (%.2f")".
std::string thicknessText(double mm);

// "%.2f L", or "%.2f L  (archivo %.2f L)" with the translated word when the
// design file states a volume (fileLitres > 0).
std::string volumeText(double litres, double fileLitres);

} // namespace cvl
