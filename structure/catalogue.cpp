/*
 * Holds the fixed lists of fin box types and printer bed sizes, and looks entries up by exact
 * name, copying the match into the caller's record.
 */
#include "structure/catalogue.h"

#include <string_view>

namespace cvl {

namespace {

struct PrinterEntry {
    std::string_view name;
    double bedX, bedY, bedZ;
};

// Each entry gives bedX, bedY and bedZ in that order; the list order is the order
// printerPresetNames returns.
constexpr PrinterEntry printerTable[] = {
    {"bambu_a1mini", 180, 180, 180},
    {"bambu_a1", 256, 256, 256},
    {"bambu_x1", 256, 256, 256},
    {"bambu_p1s", 256, 256, 256},
    {"bambu_h2d", 350, 320, 325},
    {"prusa_mini", 180, 180, 180},
    {"prusa_mk4", 250, 210, 220},
    {"prusa_core_one", 250, 220, 270},
    {"prusa_xl", 360, 360, 360},
    {"ender3", 220, 220, 250},
    {"creality_k1", 220, 220, 250},
    {"creality_k1max", 300, 300, 300},
    {"elegoo_neptune4max", 420, 420, 480},
};

} // namespace

const std::vector<FinBoxType>& finBoxTypes()
{
    // "custom" keeps the FinBox defaults; layout replaces them by custom_box.
    static const std::vector<FinBoxType> types = {
        {"fcs2_print", "FCS II impreso", 108, 37.5, 18, 18.75, true},
        {"futures", "Futures", 117, 15.5, 25.5, 7.75, false},
        {"fcs2", "FCS II", 106, 22, 26, 11, false},
        {"fcs_fusion", "FCS Fusion", 98, 20, 17.5, 10, false},
        {"custom", "Custom", 117, 15.5, 25.5, 7.75, false},
    };
    return types;
}

bool findFinBoxType(const std::string& id, FinBoxType& out)
{
    // The first type whose id matches is copied. With no match, out is left as it was and false is
    // returned.
    for (const FinBoxType& t : finBoxTypes()) {
        if (t.id == id) {
            out = t;
            return true;
        }
    }
    return false;
}

bool findPrinterPreset(const std::string& name, PrinterPreset& out)
{
    for (const PrinterEntry& p : printerTable) {
        if (p.name == name) {
            // Only the name and the bed sizes are set; any other field of out keeps its value.
            out.name = std::string(p.name);
            out.bedX = p.bedX;
            out.bedY = p.bedY;
            out.bedZ = p.bedZ;
            return true;
        }
    }
    return false;
}

std::vector<std::string> printerPresetNames()
{
    std::vector<std::string> names;
    // Room for every preset is reserved up front, so the names are appended without regrowth.
    names.reserve(std::size(printerTable));
    for (const PrinterEntry& p : printerTable)
        names.emplace_back(p.name);
    return names;
}

} // namespace cvl
