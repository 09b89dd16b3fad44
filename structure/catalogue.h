// The two built-in catalogues looked up by name: fin-box systems with the
// cavity each needs, and common printers with their build volume.
#pragma once

#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

struct FinBoxType {
    std::string id;         // stored in the structure key fin_system
    std::string label;
    double length = 0;      // mm, cavity along the board
    double width = 0;       // mm, across the board
    double depth = 0;       // mm
    double radius = 0;      // mm, corner radius in plan view
    bool printed = false;   // printed with the structure: cant is ignored
};

// Exact, case-sensitive match of the id; `out` untouched on a miss.
bool findFinBoxType(const std::string& id, FinBoxType& out);

// The five entries in the order the fins panel lists them. Built once, never
// changed, safe to read from any thread.
const std::vector<FinBoxType>& finBoxTypes();

// Exact, case-sensitive match of the name; `out` untouched on a miss. "custom"
// is no preset: a hand-entered bed carries that name.
bool findPrinterPreset(const std::string& name, PrinterPreset& out);

// The thirteen preset names in table order.
std::vector<std::string> printerPresetNames();

} // namespace cvl
