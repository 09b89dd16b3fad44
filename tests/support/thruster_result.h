// A generated result whose structure holds a thruster's three fin boxes, for
// the fin table's tests.
#pragma once

#include <memory>

#include "geometry/records.h"

namespace cvl::test {

inline FinBox finBox(const char* name, double x, double y, double toe = 0, double cant = 0)
{
    FinBox b;
    b.name = name;
    b.x = x;
    b.y = y;
    b.toe = toe;
    b.cant = cant;
    return b;
}

inline std::shared_ptr<JobResult> generatedThruster()
{
    auto r = std::make_shared<JobResult>();
    r->structure.finBoxes = {finBox("L", 290, -95, 2.5, 5), finBox("R", 290, 95, -2.5, -5), finBox("C", 90, 0)};
    return r;
}

} // namespace cvl::test
