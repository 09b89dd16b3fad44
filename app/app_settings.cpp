#include "app/app.h"
#include "app/settings.h"
#include "app/translate.h"

namespace cvl {

namespace {

Settings settingsOf(const App& app)
{
    Settings s;
    s.language = uiLanguage();
    s.notifyUpdates = app.notifyUpdates;
    s.blockMin = app.blockMin;
    s.blockUrl = app.blockUrl;
    s.blockMsg = app.blockMsg;
    return s;
}

} // namespace

void App::loadSettings()
{
    if (settingsPath.empty()) return;
    const Settings s = readSettingsFile(settingsPath, settingsOf(*this));
    uiLanguage() = s.language;
    notifyUpdates = s.notifyUpdates;
    blockMin = s.blockMin;
    blockUrl = s.blockUrl;
    blockMsg = s.blockMsg;
}

// The values stay in effect for this run also when the file cannot be written.
void App::saveSettings()
{
    if (settingsPath.empty()) return;
    std::string failure;
    if (!writeSettingsFile(settingsPath, settingsOf(*this), &failure))
        log(std::string("Error: ") + translate("No se pudieron guardar los ajustes.") + " " + failure);
}

} // namespace cvl
