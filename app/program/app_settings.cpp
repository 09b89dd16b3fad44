#include "app/program/app.h"
#include "app/program/settings.h"
#include "app/panels/translate.h"

namespace cvl {

void App::loadSettings()
{
    if (settingsPath.empty()) return;
    settings.language = uiLanguage();
    settings = readSettingsFile(settingsPath, settings);
    uiLanguage() = settings.language;
}

// The values stay in effect for this run also when the file cannot be written.
void App::saveSettings()
{
    if (settingsPath.empty()) return;
    settings.language = uiLanguage();
    std::string failure;
    if (!writeSettingsFile(settingsPath, settings, &failure))
        log(std::string("Error: ") + translate("No se pudieron guardar los ajustes.") + " " + failure);
}

} // namespace cvl
