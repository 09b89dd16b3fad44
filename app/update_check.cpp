/*
 * Defines the update-check entry points with empty bodies, a fixed site root, and version helpers
 * that give no runs and never report newer.
 */
#include "app/update_check.h"

namespace cvl {

void initUpdateChecks() {}
std::string siteRoot() { return "https://corvel.invalid"; }
void startUpdateCheck(const std::shared_ptr<UpdateState>&) {}
void finishUpdateChecks() {}
std::vector<std::string> parseVersion(const std::string&) { return {}; }
bool isNewerVersion(const std::string&, const std::string&) { return false; }

} // namespace cvl
