// A closed surface less a vertical prism, cut face by face in plan instead of
// by a solid boolean: faces clear of the prism's outline are kept or dropped
// whole, faces across it are clipped in their own plane, and the prism's side
// closes the result between the upper and lower cut lines.
#pragma once

#include <optional>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// The solid inside `surface` (outward triangles) outside the prism over
// `regions` (micrometres, even-odd nesting), as a closed mesh. No value when
// the surface does not suit this cut: not closed and outward as it stands, a
// face across the outline that is nearly vertical or faces both ways, an
// outline point without exactly one upper and one lower face above and below
// it, or an outline loop inside one face. The caller then takes the boolean.
std::optional<Mesh> cutOutsidePrism(const std::vector<Tri>& surface, const Paths64& regions);

} // namespace cvl
