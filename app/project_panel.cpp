#include "app/app.h"

namespace cvl {

void App::drawProjectPanel() {}

} // namespace cvl
