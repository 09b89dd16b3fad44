#include "app/app.h"

namespace cvl {

void App::drawLogPanel() {}

} // namespace cvl
