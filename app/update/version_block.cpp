/*
 * Enforces a minimum program version. applyUpdateInfo compares the fetched minimum with the
 * running version and records or clears a block in the saved settings. drawBlockedPopup shows a
 * modal that cannot be dismissed while the program is blocked. The popup's message and page come
 * from the stored settings, with a built-in message and the site root as fallbacks.
 */
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/dialogs/dialogs.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "app/program/app.h"

namespace cvl {

namespace {

constexpr float kPopupWidth = 560;
const ImVec2 kButtonSize{200, 34};
const ImVec4 kWebButtonColour{0.18f, 0.55f, 0.52f, 1};
constexpr ImGuiWindowFlags kPopupFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings;
constexpr const char* kBuiltInBlockMessage =
    "Esta versión de Corvel Studio ha dejado de funcionar. Descarga la versión nueva en la web.";

} // namespace

void App::applyUpdateInfo()
{
    // Held while reading info, then released before saveSettings so the save does not run under
    // the update mutex.
    std::unique_lock<std::mutex> lock(update->mutex);
    const VersionInfo& info = update->info;
    // An empty minimum never blocks; the block applies only when min_version is newer than
    // kProgramVersion.
    if (!info.min_version.empty() && isNewerVersion(info.min_version, kProgramVersion)) {
        blocked = true;
        settings.blockMin = info.min_version;
        settings.blockUrl = info.message_url;
        settings.blockMsg = info.message;
        lock.unlock();
        saveSettings();
        return;
    }
    blocked = false;
    // Nothing stored means nothing to clear, and no save.
    if (settings.blockMin.empty()) return;
    settings.blockMin.clear();
    settings.blockUrl.clear();
    settings.blockMsg = {};
    lock.unlock();
    saveSettings();
}

// Opened again every frame and without a close button: the block cannot be dismissed.
void App::drawBlockedPopup()
{
    ImGui::OpenPopup("###blocked");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kPopupWidth, 0));
    // Returns when the modal is not shown this frame; EndPopup is called only after a true return.
    if (!ImGui::BeginPopupModal("###blocked", nullptr, kPopupFlags)) return;
    brandTitle(kProgramVersion);
    ImGui::Separator();
    ImGui::Spacing();

    std::string message = pickLocalized(settings.blockMsg);
    // An empty stored message falls back to the translated built-in text.
    if (message.empty()) message = translate(kBuiltInBlockMessage);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(message.c_str());   // outside text: never a format
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::Spacing();

    // A stored page is outside text as well: only a safe https address is opened.
    const std::string page = safeWebAddressOr(settings.blockUrl, siteRoot());
    ImGui::PushStyleColor(ImGuiCol_Button, kWebButtonColour);
    if (ImGui::Button(translate("Ir a la web"), kButtonSize)) shellOpen(page);
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (ImGui::Button(translate("Cerrar el programa"), kButtonSize) && window)
        glfwSetWindowShouldClose(window, GLFW_TRUE);   // the loop ends and waits for a running job
    ImGui::EndPopup();
}

} // namespace cvl
