/*
 * Formats board measurements for the panels in millimetres, with inch equivalents beside them.
 */
#include "app/panels/board_facts.h"

#include <cmath>

#include "app/panels/translate.h"
#include "jobs/job_log.h"

namespace cvl {

std::string lengthText(double mm)
{
    // Rounding the whole length first keeps the inches below 12.0 (never 5'12.0").
    const long long tenths = std::llround(mm / kMmPerInch * 10);
    // For example, 740 tenths of an inch gives 6 feet and (740 - 720) / 10 = 2.0 inches.
    const long long feet = tenths / 120;
    const double inches = double(tenths - feet * 120) / 10;
    return formatText("%.0f mm  (%lld'%.1f\")", mm, feet, inches);
}

std::string widthText(double mm)
{
    return formatText("%.0f mm  (%.2f\")", mm, mm / kMmPerInch);
}

std::string thicknessText(double mm)
{
    return formatText("%.1f mm  (%.2f\")", mm, mm / kMmPerInch);
}

std::string volumeText(double litres, double fileLitres)
{
    // A file volume of zero or less means there is none, and only the computed litres are shown.
    if (fileLitres > 0) return formatText("%.2f L  (%s %.2f L)", litres, translate("archivo"), fileLitres);
    return formatText("%.2f L", litres);
}

} // namespace cvl
