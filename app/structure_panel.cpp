#include "app/app.h"

namespace cvl {

void App::drawStructurePanel() {}

} // namespace cvl
