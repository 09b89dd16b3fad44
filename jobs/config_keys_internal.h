// Test seams of config_keys.cpp: the parts of the key setter, checked alone.
#pragma once

#include "jobs/config_keys.h"

namespace cvl {

// The 45 structure keys and "skin": the keys a structure file may set.
const std::set<std::string>& structureKeyNames();

// yes/no words, ASCII letters compared in lower case. `out` untouched on failure.
bool parseYesNo(const std::string& text, bool& out);

// Items between commas, trimmed; items that are not numbers are dropped.
std::vector<double> parseNumberList(const std::string& text);

// The three common cases of the setter; each leaves `target` alone on failure.
std::string assignNumber(double& target, const std::string& key, const std::string& value);
std::string assignYesNo(bool& target, const std::string& key, const std::string& value);
std::string assignChoice(std::string& target, const std::string& key, const std::string& value,
                         const std::vector<std::string>& words);

} // namespace cvl
