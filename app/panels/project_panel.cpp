/*
 * Draws the project panel: the title, the update notice, the language row with the manual button,
 * the file buttons and, once a board is loaded, its facts and import options. The update notice
 * copies the version and notice text under the update state's mutex and reads the status
 * atomically. A language change is written to uiLanguage() and saved to the settings at once.
 * Changing an import option starts a reimport unless a job is already running.
 */
#include <algorithm>
#include <filesystem>

#include <imgui.h>

#include "app/dialogs/dialogs.h"
#include "app/dialogs/file_actions.h"
#include "app/panels/board_facts.h"
#include "app/panels/layout.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "app/program/app.h"
#include "app/update/manual_link.h"

namespace cvl {

namespace {

const ImVec4 kNoticeColour(1, 0.78f, 0.35f, 1);
const ImVec4 kGreyColour(0.6f, 0.6f, 0.6f, 1);
// Space kept right of the language combo besides the manual button.
constexpr float kLanguageGap = 90;

void drawTitle()
{
    brandTitle();
    ImGui::TextColored(kGreyColour, "%s", translate("Estructuras imprimibles para tablas"));
}

void drawUpdateNotice(const App& app)
{
    UpdateState& state = *app.update;
    std::string version, notice;
    {
        // The strings are copied while the mutex is held, so drawing never reads them while
        // another holder of the mutex writes them.
        std::lock_guard<std::mutex> lock(state.mutex);
        version = state.info.version;
        notice = pickLocalized(state.info.notice);
    }
    // The version line shows only when a newer version is available and either update notices are
    // on or a manual check was asked for.
    if (state.status.load() == NewerAvailable && (app.settings.notifyUpdates || app.manualCheck)) {
        // The version is outside text of any length: it is cut short so that the button stays in reach.
        const char* button = translate("Ver");
        const ImGuiStyle& style = ImGui::GetStyle();
        // The room left for the text is the width minus the button text, its padding on both sides
        // and the item spacing. For example, 300 - 30 - 2·4 - 8 = 254.
        const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(button).x -
                           2 * style.FramePadding.x - style.ItemSpacing.x;
        const std::string line =
            elidedText(std::string(translate("Nueva versión disponible:")) + " " + version, room);
        ImGui::PushStyleColor(ImGuiCol_Text, kNoticeColour);
        ImGui::TextUnformatted(line.c_str());
        ImGui::PopStyleColor();
        ImGui::SameLine();
        // The "Ver" button brings the credits panel to the front.
        if (ImGui::SmallButton(button)) bringPanelToFront("###credits");
    }
    // The notice text does not depend on the status and is shown whenever it is non-empty.
    if (!notice.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kNoticeColour);
        ImGui::TextWrapped("%s", notice.c_str());
        ImGui::PopStyleColor();
    }
}

// Room the combo needs to show `name` whole, with its arrow.
float languageComboWidth(const char* name)
{
    // The width is the text width plus one frame height for the arrow square, plus padding on both
    // sides.
    return ImGui::CalcTextSize(name).x + ImGui::GetFrameHeight() + 2 * ImGui::GetStyle().FramePadding.x;
}

void drawLanguageRow(App& app)
{
    const char* manualLabel = translate("Manual de uso");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttonWidth = ImGui::CalcTextSize(manualLabel).x + 2 * style.FramePadding.x;
    // The label column is at least kLanguageGap wide, and wider when the translated "Idioma" needs
    // it.
    const float labelWidth = std::max(kLanguageGap, ImGui::CalcTextSize(translate("Idioma")).x + style.ItemInnerSpacing.x);
    int language = uiLanguage();
    // Clamping lets a stored out-of-range language still name an entry. The highlight in the list
    // compares against the unclamped value.
    const int shown = std::clamp(language, 0, int(kUiLanguages.size()) - 1);
    // The manual button goes under the combo when both would not fit on one line.
    const float besideButton = buttonWidth + style.ItemSpacing.x;
    // With 320 available, a label of 90 and 110 beside, 120 is left, so the combo and the button
    // share a line only if the combo fits in 120.
    const bool oneLine = ImGui::GetContentRegionAvail().x - labelWidth - besideButton >=
                         languageComboWidth(kUiLanguages[size_t(shown)].name);
    // A negative width ends the combo short of the right edge. It leaves room for the label and,
    // on one line, for the button.
    ImGui::SetNextItemWidth(-(labelWidth + (oneLine ? besideButton : 0)));
    if (ImGui::BeginCombo(translate("Idioma"), kUiLanguages[size_t(shown)].name)) {
        for (int i = 0; i < int(kUiLanguages.size()); ++i)
            if (ImGui::Selectable(kUiLanguages[size_t(i)].name, i == language)) language = i;
        ImGui::EndCombo();
    }
    // Comparing with the stored language saves the settings only on a real change.
    if (language != uiLanguage()) {
        uiLanguage() = language;
        app.saveSettings();
    }
    if (oneLine) ImGui::SameLine();
    // The manual opens in the language just picked in this frame.
    if (ImGui::Button(manualLabel)) shellOpen(manualTarget(executableDir(), uiLanguage(), siteRoot()));
}

void drawFileButtons(App& app)
{
    // All three file buttons are disabled while a job runs.
    ImGui::BeginDisabled(app.busy.load());
    if (ImGui::Button(translate("Abrir tabla...  (STL / Shape3d .s3dx)"), ImVec2(-1, 0))) openBoardByDialog(app);
    const char* openLabel = translate("Abrir proyecto...");
    const char* saveLabel = translate("Guardar proyecto...");
    // buttonPairLayout decides the width the two buttons share and whether they fit on one line.
    const ButtonPairLayout pair = buttonPairLayout(openLabel, saveLabel);
    if (ImGui::Button(openLabel, ImVec2(pair.width, 0))) openProjectByDialog(app);
    if (pair.sameLine) ImGui::SameLine();
    if (ImGui::Button(saveLabel, ImVec2(pair.width, 0))) saveProjectByDialog(app);
    ImGui::EndDisabled();
}

void factRow(const char* label, const std::string& value)
{
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(kGreyColour, "%s", translate(label));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(value.c_str());
}

void drawBoardFacts(const App& app, const Board& board)
{
    sectionHeading("Tabla");
    // Only the file name of the input path is shown.
    ImGui::TextWrapped("%s", std::filesystem::path(app.config.input).filename().string().c_str());
    if (!board.description.empty()) ImGui::TextColored(kGreyColour, "%s", board.description.c_str());
    if (ImGui::BeginTable("dims", 2, ImGuiTableFlags_SizingStretchProp)) {
        factRow("Largo", lengthText(board.length));
        factRow("Ancho", widthText(board.width));
        factRow("Espesor", thicknessText(board.maxThickness));
        factRow("Volumen", volumeText(board.volume, board.fileVolume));
        ImGui::EndTable();
    }
}

// Options that only a new import applies; they do not mark the parameters changed.
void drawImportOptions(App& app)
{
    if (!ImGui::TreeNode(translate("Orientación e importación"))) return;
    // The static table holds the Spanish labels, and translated copies are made every frame.
    static const std::vector<ComboItem> unitItems = {
        {"auto", "Automático"}, {"mm", "mm"}, {"cm", "cm"}, {"m", "m"}, {"in", "pulgadas"}};
    std::vector<ComboItem> items = unitItems;
    for (auto& item : items) item.second = translate(item.second.c_str());
    LoadOptions& load = app.config.load;
    bool changed = keyCombo(translate("Unidades"), load.units, items);
    changed |= ImGui::Checkbox(translate("Invertir cubierta / fondo"), &load.flip_up);
    changed |= ImGui::Checkbox(translate("Invertir morro / cola"), &load.flip_nose);
    // While busy, the new option stays in the config but no reimport starts now.
    if (changed && !app.busy.load()) app.start(Task::Import, translate("Reimportando..."));
    ImGui::TreePop();
}

} // namespace

void App::drawProjectPanel()
{
    if (!beginPanel("Proyecto", "###project")) return;
    drawTitle();
    drawUpdateNotice(*this);
    drawLanguageRow(*this);
    ImGui::Dummy(ImVec2(0, 4));
    drawFileButtons(*this);
    if (!current) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::TextWrapped("%s", translate("Abre una tabla exportada de BoardCAD, Shape3d u otro editor (STL), o un "
                                           "diseño de Shape3d (.s3dx)."));
    } else {
        drawBoardFacts(*this, current->board);
        drawImportOptions(*this);
    }
    endPanel();
}

} // namespace cvl
