#include "app/app.h"

namespace cvl {

void App::drawPiecesPanel() {}

} // namespace cvl
