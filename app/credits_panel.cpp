#include "app/app.h"

namespace cvl {

void App::drawCreditsPanel() {}

} // namespace cvl
