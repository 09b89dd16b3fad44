/*
 * Panel helpers over ImGui windows. The window title is the translated text followed by `id`. Call
 * endPanel only after beginPanel returned true, because a false return has already called End.
 */
#include "app/layout.h"

#include <string>

#include <imgui.h>

#include "app/translate.h"

namespace cvl {

bool beginPanel(const char* spanishTitle, const char* id)
{
    const std::string title = std::string(translate(spanishTitle)) + id;
    if (!ImGui::Begin(title.c_str())) {
        ImGui::End();
        return false;
    }
    return true;
}

void endPanel() { ImGui::End(); }

void bringPanelToFront(const char* id) { ImGui::SetWindowFocus(id); }

} // namespace cvl
