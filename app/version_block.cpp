/*
 * Defines App's update-info and blocked-popup methods with empty bodies.
 */
#include "app/app.h"

namespace cvl {

void App::applyUpdateInfo() {}
void App::drawBlockedPopup() {}

} // namespace cvl
