#include "app/app.h"

namespace cvl {

void App::drawFinsPanel() {}

} // namespace cvl
