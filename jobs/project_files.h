// Project files (.corvel: a whole JobConfig) and structure files (.corvels:
// the structure keys only), both key = value lines in UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// The whole project text: header, input and orientation, the structure keys,
// hand-entered fins, bed, printer, split settings, output folder. A text value
// that the plain form would lose (a "#", blanks at either end, a leading
// quote) is written between double quotes, inner quotes doubled.
std::string configText(const JobConfig& config);

// Header and the 45 structure keys.
std::string structureText(const JobConfig& config);

// Write through a temporary file beside the target that then replaces it, so
// a failed save leaves the previous file whole. False when anything failed,
// also when a text value holds a line feed that no line could keep; then
// `failure`, when given, says why ("No se puede escribir: path (disco lleno)").
bool saveProjectFile(const JobConfig& config, const std::string& path, std::string* failure = nullptr);
bool saveStructureFile(const JobConfig& config, const std::string& path, std::string* failure = nullptr);

// Applies the file's lines on top of `config`. Messages "path:line: text" in
// line order; empty when every line was taken. A file that cannot be read
// gives one message and leaves `config` untouched.
std::vector<std::string> loadProjectFile(JobConfig& config, const std::string& path);

// Replaces every structure parameter (and the seam): keys the file does not
// hold return to their defaults, hand-entered fins are dropped. Board file,
// orientation, printer and the other split settings stay.
std::vector<std::string> loadStructureFile(JobConfig& config, const std::string& path);

} // namespace cvl
