// Where the 3-D view's camera stands: the one record the mouse, the view
// presets, screenshot mode and the view's cached picture all read and write.
#pragma once

namespace cvl {

struct CameraPose {
    float yaw = -35, pitch = -62;   // degrees
    float distance = 2400;          // mm
    float panX = 0, panY = 0;       // mm
    bool ortho = false;
    float fov = 35;                 // degrees

    bool operator==(const CameraPose&) const = default;
};

} // namespace cvl
