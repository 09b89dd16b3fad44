/*
 * Draws the credits panel: name, version, maker and web link, the update status with a check
 * button and a notification switch, and the third-party parts with their licences. The update
 * status comes from the shared update state. It is read once per frame from its atomic, and the
 * version texts are copied under its mutex, so a check ending on its thread cannot change them
 * mid-draw.
 */
#include <filesystem>
#include <string>

#include <imgui.h>

#include "app/dialogs/dialogs.h"
#include "app/panels/layout.h"
#include "app/panels/translate.h"
#include "app/panels/widgets.h"
#include "app/program/app.h"
#include "app/update/third_party.h"

namespace cvl {

namespace {

constexpr const char* kAuthor = "Corvel Studio";
const ImVec4 kUpToDateColour{0.45f, 0.85f, 0.55f, 1};
const ImVec4 kNewerColour{1, 0.78f, 0.35f, 1};
const ImVec4 kFailedColour{1, 0.55f, 0.45f, 1};

// Draws one line in the style's disabled-text colour, then restores the previous text colour.
void greyText(const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

// A wrap position of 0 wraps the text at the right edge of the current window's content region.
void wrappedText(const char* text, const ImVec4& colour)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Both read the live style, so they follow whatever applyTheme set.
ImVec4 plainColour() { return ImGui::GetStyleColorVec4(ImGuiCol_Text); }
ImVec4 greyColour() { return ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled); }

// Continues the line when a small button of this label still fits, so a long
// translation moves the button down instead of cutting it off.
void sameLineIfFits(const char* label)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    // Example: a label 60 wide with padding 9 on each side needs 78. If the last item ends at 300,
    // spacing is 8 and the right edge is 400, then 386 fits and the button stays on the same line.
    const float width = ImGui::CalcTextSize(label).x + style.FramePadding.x * 2;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= right) ImGui::SameLine();
}

void drawTitle()
{
    brandTitle();
    ImGui::Text("%s %s", translate("Versión"), kProgramVersion);
    ImGui::Dummy(ImVec2(0, 4));
    greyText(translate("Creado por"));
    ImGui::SameLine();
    ImGui::TextUnformatted(kAuthor);
    const std::string site = siteRoot();
    if (ImGui::SmallButton(translate("Web"))) shellOpen(site);
    ImGui::SameLine();
    greyText(site.c_str());
}

void drawLibraries()
{
    sectionHeading("Programas y librerías de terceros");
    if (ImGui::BeginTable("libs", 2)) {
        // The names are short and whole; a long licence wraps in the rest.
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("licence", ImGuiTableColumnFlags_WidthStretch);
        for (const ThirdPartyPart& part : kThirdPartyParts) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(part.name);
            ImGui::TableNextColumn();
            wrappedText(translate(part.licence), greyColour());
        }
        ImGui::EndTable();
    }
    // Installed with the program: looked for once, not on every frame.
    static const std::string licences = [] {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::path(executableDir()) / "licencias";
        return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
    }();
    if (!licences.empty() && ImGui::Button(translate("Ver licencias")))
        shellOpen(licences);
}

} // namespace

void App::drawCreditsPanel()
{
    // Loaded once, so every branch below sees the same status even if the check thread stores a
    // new one mid-frame.
    const int status = update->status.load();
    // The title changes but the identifier does not, so the tab keeps its place.
    // A text with no translation row passes through beginPanel unchanged.
    std::string title = translate("Créditos");
    if (status == NewerAvailable) title += "  (!)";
    if (!beginPanel(title.c_str(), "###credits")) return;
    drawTitle();

    sectionHeading("Actualizaciones");
    std::string version, url;
    {
        // The check thread writes info under this mutex; copying the strings keeps the lock held
        // only for the copy, not while drawing.
        std::lock_guard<std::mutex> lock(update->mutex);
        version = update->info.version;
        url = update->info.url;
    }
    // Idle matches no branch and shows no status line.
    if (status == Checking) {
        wrappedText(translate("Buscando actualizaciones..."), greyColour());
    } else if (status == UpToDate) {
        wrappedText(translate("Tienes la última versión."), kUpToDateColour);
    } else if (status == NewerAvailable) {
        // Outside text of any length: at most a line's width of it.
        const std::string line = std::string(translate("Hay una versión nueva:")) + " " +
                                 elidedText(version, ImGui::GetContentRegionAvail().x);
        wrappedText(line.c_str(), kNewerColour);
        // Without an address there is no download button, only the message.
        if (!url.empty()) {
            sameLineIfFits(translate("Descargar"));
            if (ImGui::SmallButton(translate("Descargar"))) shellOpen(safeWebAddressOr(url, siteRoot()));
        }
    } else if (status == Failed) {
        wrappedText(translate("No se pudo comprobar si hay versiones nuevas."), kFailedColour);
    }
    // Disabled while a check runs; startUpdateCheck also returns early in that state.
    ImGui::BeginDisabled(status == Checking);
    if (ImGui::Button(translate("Buscar actualizaciones"))) {
        // Set before starting, so pollUpdateStatus logs a newer version even when notifications
        // are off.
        manualCheck = true;
        startUpdateCheck(update);
    }
    ImGui::EndDisabled();
    // Checkbox returns true only when clicked, so the settings are saved only on a change.
    if (ImGui::Checkbox(translate("Avisar de versiones nuevas"), &settings.notifyUpdates)) saveSettings();
    wrappedText(translate("Al iniciar, el programa consulta la web para saber si hay versiones nuevas y si esta "
                          "versión sigue activa. Solo se envía la versión del programa; ningún dato tuyo ni de "
                          "tus tablas."),
                greyColour());

    drawLibraries();
    ImGui::Dummy(ImVec2(0, 4));
    wrappedText(translate("Formatos: STL de cualquier editor y diseños de Shape3d (.s3dx)."), plainColour());
    wrappedText(translate("Shape3d y BoardCAD son de sus respectivos autores; Corvel no está afiliado a ellos."),
                greyColour());
    endPanel();
}

} // namespace cvl
