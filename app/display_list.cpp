/*
 * Both functions only reset the list to 0, leaving nothing to draw.
 */
#include "app/display_list.h"

namespace cvl {

void buildDisplayList(MeshDrawable& drawable, const Mesh&) { drawable.list = 0; }
void deleteDisplayList(MeshDrawable& drawable) { drawable.list = 0; }

} // namespace cvl
