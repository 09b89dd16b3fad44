#include "app/app.h"

namespace cvl {

void App::pollUpdateStatus() {}

} // namespace cvl
