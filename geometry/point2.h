// A point or direction in the plan view, in mm.
#pragma once

namespace cvl {

struct Point2 {
    double x = 0, y = 0;
};

} // namespace cvl
