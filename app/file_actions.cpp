/*
 * App file methods with empty bodies; importStructure always reports success.
 */
#include "app/app.h"

namespace cvl {

void App::openPath(const std::string&) {}
bool App::importStructure(const std::string&) { return true; }

} // namespace cvl
