/*
 * Builds the ImGui overlays of the 3-D view each frame: a bar of camera presets, visibility
 * toggles and an explode slider, a busy note while a job runs, and a hint when no board is open.
 * The controls edit App's own fields (camera, bedView, showBoard, showStructure, explode)
 * directly, and the view reads them when it draws. Positions are recomputed from viewRect on every
 * call.
 */
#include <imgui.h>

#include "app/app.h"
#include "app/frame_rules.h"
#include "app/translate.h"

namespace cvl {

namespace {

// Small windows over the view: never saved, never in the way of keyboard
// navigation.
constexpr ImGuiWindowFlags overlayFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoNav;
// Only the view bar is kept from taking focus when it appears.
constexpr ImGuiWindowFlags viewBarFlags = overlayFlags | ImGuiWindowFlags_NoFocusOnAppearing;
// Clicks pass through to the view.
constexpr ImGuiWindowFlags passiveFlags = overlayFlags | ImGuiWindowFlags_NoMouseInputs;

constexpr float viewBarInset = 12;
constexpr float busyLift = 40;
constexpr float explodeSliderWidth = 120;
constexpr const char* spinnerFrames = "|/-\\";

struct CameraPreset {
    float yaw, pitch;
    bool ortho;
};
// Angles in degrees; ortho chooses the parallel projection.
constexpr CameraPreset perspectivePreset = {-35, -62, false};
constexpr CameraPreset topPreset = {0, 0, true};
constexpr CameraPreset sidePreset = {0, -90, true};
constexpr float bedYaw = -35, bedPitch = -60;

} // namespace

void App::drawViewOverlays()
{
    // Leaving bed mode here matters because bed mode uses its own camera; resetFraming runs after
    // the angles change.
    auto applyPreset = [this](const CameraPreset& p) {
        camera.yaw = p.yaw;
        camera.pitch = p.pitch;
        bedView = false;
        camera.ortho = p.ortho;
        resetFraming();
    };

    // No condition is passed, so the position is applied every frame and tracks viewRect as it
    // moves.
    ImGui::SetNextWindowPos(ImVec2(viewRect[0] + viewBarInset, viewRect[1] + viewBarInset));
    ImGui::SetNextWindowBgAlpha(0.72f);
    if (ImGui::Begin("##vista", nullptr, viewBarFlags)) {
        if (ImGui::Button("3D")) applyPreset(perspectivePreset);
        ImGui::SameLine();
        if (ImGui::Button(translate("Planta"))) applyPreset(topPreset);
        ImGui::SameLine();
        if (ImGui::Button(translate("Perfil"))) applyPreset(sidePreset);
        ImGui::SameLine();
        // The bed checkbox is greyed out without a selection, since bed mode shows the selected
        // piece.
        ImGui::BeginDisabled(selected < 0);
        // The bed angles are set only when the box is ticked on; unticking keeps the current
        // camera.
        if (ImGui::Checkbox(translate("Pieza en cama"), &bedView) && bedView) {
            camera.ortho = false;
            camera.yaw = bedYaw;
            camera.pitch = bedPitch;
        }
        ImGui::EndDisabled();

        // Shows only the board: the structure is hidden and bed mode is left.
        if (ImGui::Button(translate("Solo tabla"))) {
            showBoard = true;
            showStructure = false;
            bedView = false;
        }
        ImGui::SameLine();
        ImGui::Checkbox(translate("Tabla"), &showBoard);
        ImGui::SameLine();
        ImGui::Checkbox(translate("Estructura"), &showStructure);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(explodeSliderWidth);
        ImGui::SliderFloat(translate("Explosionar"), &explode, 0, 1, "%.2f");
    }
    ImGui::End();

    if (busy) {
        // A pivot of (0.5, 1) places the note's bottom centre busyLift pixels above the view's
        // lower edge.
        ImGui::SetNextWindowPos(ImVec2(viewRect[0] + viewRect[2] / 2, viewRect[1] + viewRect[3] - busyLift),
                                ImGuiCond_Always, ImVec2(0.5f, 1));
        ImGui::SetNextWindowBgAlpha(0.85f);
        if (ImGui::Begin("##busy", nullptr, passiveFlags)) {
            // The elapsed time times spinnerRate, truncated and taken mod 4, cycles through the
            // four spinner characters.
            const char spinner = spinnerFrames[static_cast<long long>(ImGui::GetTime() * spinnerRate) % 4];
            ImGui::Text("%c  %s", spinner, jobLabel.c_str());
        }
        ImGui::End();
    }

    if (!current && !busy) {
        ImGui::SetNextWindowPos(ImVec2(viewRect[0] + viewRect[2] / 2, viewRect[1] + viewRect[3] / 2),
                                ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        // Zero background alpha, so only the hint text shows over the view.
        ImGui::SetNextWindowBgAlpha(0);
        if (ImGui::Begin("##hint", nullptr, passiveFlags)) {
            // The font is pushed and popped under the same null test, keeping the stack balanced.
            if (headingFont) ImGui::PushFont(headingFont);
            ImGui::TextUnformatted(translate("Abre una tabla para empezar"));
            if (headingFont) ImGui::PopFont();
        }
        ImGui::End();
    }
}

} // namespace cvl
