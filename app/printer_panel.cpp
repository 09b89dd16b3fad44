#include "app/app.h"

namespace cvl {

void App::drawPrinterPanel() {}

} // namespace cvl
