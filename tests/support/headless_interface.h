// A Dear ImGui context without a window or renderer: panels can be drawn
// into it and their frames ended, at the program's window size.
#pragma once

#include <imgui.h>

namespace cvl::test {

struct HeadlessInterface {
    HeadlessInterface()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 950);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessInterface() { ImGui::DestroyContext(); }
    HeadlessInterface(const HeadlessInterface&) = delete;
    HeadlessInterface& operator=(const HeadlessInterface&) = delete;
};

} // namespace cvl::test
