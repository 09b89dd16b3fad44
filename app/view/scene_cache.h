// The last picture of the 3-D view, kept in a texture: a frame whose view did
// not change is drawn from it instead of from every triangle again (a
// software renderer needs tens of milliseconds for a whole board). A view is
// kept once it stayed the same for two frames, so that a turning camera does
// not pay for copies it never uses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/view/camera_pose.h"

namespace cvl {

// Everything the picture depends on; equal keys give equal pictures.
struct SceneKey {
    std::array<int, 5> viewport{};          // x, y, w, h, framebuffer height
    const void* result = nullptr;
    uint32_t boardList = 0, bedList = 0;
    std::vector<uint32_t> pieceLists;
    bool bedMode = false;
    int selected = -1;
    std::array<double, 3> bed{};            // mm
    CameraPose camera;
    float explode = 0;
    std::array<double, 3> target{};
    bool customTarget = false, showBoard = false, showStructure = false;

    bool operator==(const SceneKey&) const = default;
};

struct SceneCache {
    uint32_t texture = 0;     // 0: none yet
    int width = 0, height = 0;
    bool valid = false;
    SceneKey key;        // of the kept picture
    SceneKey lastDrawn;  // of the last view drawn in full
};

} // namespace cvl
