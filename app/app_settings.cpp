#include "app/app.h"

namespace cvl {

void App::loadSettings() {}
void App::saveSettings() {}

} // namespace cvl
