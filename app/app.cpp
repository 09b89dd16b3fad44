/*
 * Defines the shared heading font, the App constructor and edit marking.
 */
#include "app/app.h"

namespace cvl {

ImFont* headingFont = nullptr;

App::App() : update(std::make_shared<UpdateState>()) {}

App::~App() = default;

// Sets the dirty flag and stamps `now` as the time of the last edit.
void App::markEdited(double now)
{
    dirty = true;
    lastEdit = now;
}

} // namespace cvl
