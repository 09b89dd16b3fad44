/*
 * Draws the ImGui windows laid over the 3-D view, once per frame inside an ImGui frame. The
 * top-left bar writes straight into App's camera, bedView, showBoard, showStructure and explode
 * fields, which the view reads when it next draws. A spinning busy note sits at the bottom centre
 * while a job runs. When there is neither a board nor a job, a centred hint asks for one. Every
 * position is taken from viewRect each frame.
 */
#include <imgui.h>

#include "app/panels/translate.h"
#include "app/program/app.h"
#include "app/program/frame_rules.h"

namespace cvl {

namespace {

// Small windows over the view: never saved, never in the way of keyboard
// navigation. They take no focus when they appear: the busy note appearing
// as a regeneration starts would end the typing in a field and lose the rest
// of what is typed.
constexpr ImGuiWindowFlags kOverlayFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;
// Clicks pass through to the view.
constexpr ImGuiWindowFlags kPassiveFlags = kOverlayFlags | ImGuiWindowFlags_NoMouseInputs;

constexpr float kViewBarInset = 12;
constexpr float kBusyLift = 40;
constexpr float kExplodeSliderWidth = 120;
constexpr const char* kSpinnerFrames = "|/-\\";

struct CameraPreset {
    float yaw, pitch;
    bool ortho;
};
// Yaw and pitch in degrees; ortho picks the parallel projection.
constexpr CameraPreset kPerspectivePreset = {-35, -62, false};
constexpr CameraPreset kTopPreset = {0, 0, true};
constexpr CameraPreset kSidePreset = {0, -90, true};
constexpr float kBedYaw = -35, kBedPitch = -60;

} // namespace

void App::drawViewOverlays()
{
    // Each preset also leaves bed mode, which keeps a camera of its own, and calls resetFraming
    // after the angles are set.
    auto applyPreset = [this](const CameraPreset& p) {
        camera.yaw = p.yaw;
        camera.pitch = p.pitch;
        bedView = false;
        camera.ortho = p.ortho;
        resetFraming();
    };

    // Set on every frame without a condition, so the bar follows viewRect when the panels around
    // the view are resized.
    ImGui::SetNextWindowPos(ImVec2(viewRect[0] + kViewBarInset, viewRect[1] + kViewBarInset));
    ImGui::SetNextWindowBgAlpha(0.72f);
    if (ImGui::Begin("##vista", nullptr, kOverlayFlags)) {
        if (ImGui::Button("3D")) applyPreset(kPerspectivePreset);
        ImGui::SameLine();
        if (ImGui::Button(translate("Planta"))) applyPreset(kTopPreset);
        ImGui::SameLine();
        if (ImGui::Button(translate("Perfil"))) applyPreset(kSidePreset);
        ImGui::SameLine();
        // With nothing selected the bed checkbox cannot be ticked, since bed mode shows the
        // selected piece.
        ImGui::BeginDisabled(selected < 0);
        // Checkbox reports a toggle either way; the bed camera is applied only when turning it on,
        // and turning it off leaves the camera where it is.
        if (ImGui::Checkbox(translate("Pieza en cama"), &bedView) && bedView) {
            camera.ortho = false;
            camera.yaw = kBedYaw;
            camera.pitch = kBedPitch;
        }
        ImGui::EndDisabled();

        // Shows the bare board: structure hidden and bed mode left.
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
        ImGui::SetNextItemWidth(kExplodeSliderWidth);
        ImGui::SliderFloat(translate("Explosionar"), &explode, 0, 1, "%.2f");
    }
    ImGui::End();

    if (busy) {
        // The pivot (0.5, 1) anchors the note's bottom centre kBusyLift pixels above the view's
        // bottom edge.
        ImGui::SetNextWindowPos(ImVec2(viewRect[0] + viewRect[2] / 2, viewRect[1] + viewRect[3] - kBusyLift),
                                ImGuiCond_Always, ImVec2(0.5f, 1));
        ImGui::SetNextWindowBgAlpha(0.85f);
        if (ImGui::Begin("##busy", nullptr, kPassiveFlags)) {
            // Time times the rate, truncated and taken mod 4, steps through the four characters
            // kSpinnerRate times a second.
            const char spinner = kSpinnerFrames[static_cast<long long>(ImGui::GetTime() * kSpinnerRate) % 4];
            ImGui::Text("%c  %s", spinner, jobLabel.c_str());
        }
        ImGui::End();
    }

    if (!current && !busy) {
        ImGui::SetNextWindowPos(ImVec2(viewRect[0] + viewRect[2] / 2, viewRect[1] + viewRect[3] / 2),
                                ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        // A fully transparent background, so the hint reads as text on the view itself.
        ImGui::SetNextWindowBgAlpha(0);
        if (ImGui::Begin("##hint", nullptr, kPassiveFlags)) {
            // headingFont may be null; the push and pop are made under the same test so they stay
            // paired.
            if (headingFont) ImGui::PushFont(headingFont);
            ImGui::TextUnformatted(translate("Abre una tabla para empezar"));
            if (headingFont) ImGui::PopFont();
        }
        ImGui::End();
    }
}

} // namespace cvl
