// Every parameter of a job as a key and a text value: the key setter shared by
// project files, structure files, "--set" and the material choice, and the
// visitor that lists the structure keys in file order.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// When the bed and the margin are checked against each other: at once, or
// (files, whose lines come in any order) by the caller once all are read
// with usableBedMessage.
enum class BedCheck { Now, Later };

// Applies one key and value to `config`. Empty when the value was taken;
// otherwise one Spanish message and `config` unchanged. "-" in the key reads
// as "_"; the value is trimmed.
std::string setConfigValue(JobConfig& config, const std::string& key, const std::string& value,
                           BedCheck check = BedCheck::Now);

// As setConfigValue, but the value is used exactly as given: for values that
// a file quoted to keep their blanks.
std::string setConfigValueExact(JobConfig& config, const std::string& key, const std::string& value,
                                BedCheck check = BedCheck::Now);

// True when the margins leave at least 10 mm of the bed in every direction.
bool leavesUsableBed(const PrinterPreset& printer, double margin);

// The range message for `key` = `value` when `split`'s bed and margin leave
// no usable bed; empty when they do.
std::string usableBedMessage(const std::string& key, const std::string& value, const SplitParams& split);

// Calls `visit` once per structure key (45 in all) in file order, with the
// value formatted as the files hold it.
void visitStructureKeys(const JobConfig& config,
                        const std::function<void(const char* key, const std::string& value)>& visit);

// Whether a structure file may set `key`: one of the 45 structure keys or "skin".
bool isStructureKey(const std::string& key);

// "%.6g" with a point whatever the locale.
std::string formatNumber(double v);

// The shortest text that reads back as exactly `v`, point as separator.
std::string formatNumberExact(double v);

// The values of the `fin` and `bed` keys, each number written by `number`
// (formatNumber in files, formatNumberExact where a panel checks an edit).
std::string finValueText(const FinBox& box, std::string (*number)(double));
std::string bedValueText(double x, double y, double z, std::string (*number)(double));

// Without leading and trailing " \t\r\n".
std::string trim(std::string_view text);

// The whole text as one finite decimal number (sign and exponent allowed,
// point as separator). `out` untouched on failure.
bool parseNumber(std::string_view text, double& out);

} // namespace cvl
