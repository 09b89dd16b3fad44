#include "app/program/app.h"

#include "app/panels/widgets.h"

namespace cvl {

ImFont* headingFont = nullptr;

App::App() : update(std::make_shared<UpdateState>()) {}

// Shut-down joins the job first; this only guards a path that did not, since a
// joinable thread would end the program here.
App::~App()
{
    if (jobThread.joinable()) jobThread.join();
}

void App::markEdited(double now)
{
    dirty = true;
    lastEdit = now;
}

void App::logFieldNotes()
{
    for (const std::string& note : takeFieldNotes()) log(note);
}

} // namespace cvl
