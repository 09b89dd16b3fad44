#include "app/app.h"

namespace cvl {

void App::drawViewOverlays() {}

} // namespace cvl
