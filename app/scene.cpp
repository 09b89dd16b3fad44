/*
 * drawScene ignores its arguments and resetFraming does nothing.
 */
#include "app/app.h"

namespace cvl {

void App::drawScene(int, int, float, float) {}
void App::resetFraming() {}

} // namespace cvl
