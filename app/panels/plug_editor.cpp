/*
 * Draws the controls of one plug. The first is an enable checkbox. When the plug is enabled, an
 * automatic-position checkbox follows, then hand x and y drags that appear only when automatic is
 * off, then diameter and depth drags. Each widget ORs its change into the caller's `changed`.
 */
#include "app/panels/plug_editor.h"

#include <imgui.h>

#include "app/panels/fin_edits.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"

namespace cvl {

void plugEditor(bool& changed, const char* label, PlugSpec& plug)
{
    ImGui::PushID(label);
    changed |= ImGui::Checkbox(label, &plug.enabled);
    if (plug.enabled) {
        // The automatic flag is read from the plug each frame and written back only through
        // setPlugAutomatic when it is toggled.
        bool automatic = plugAutomatic(plug);
        if (ImGui::Checkbox(translate("Posición automática"), &automatic)) {
            setPlugAutomatic(plug, automatic);
            changed = true;
        }
        if (!automatic) {
            changed |= dragDouble("x (mm)", plug.x, 1, 0, 5000, "%.0f");
            changed |= dragDouble("y (mm)", plug.y, 1, -500, 500, "%.0f");
        }
        changed |= dragDouble(translate("Diámetro (mm)"), plug.diameter, 0.1f, 4, 60, "%.1f");
        changed |= dragDouble(translate("Profundidad (mm)"), plug.depth, 0.5f, 3, 80, "%.0f");
    }
    ImGui::PopID();
}

} // namespace cvl
