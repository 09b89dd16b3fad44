#include "app/view/display_list.h"

#include <GL/gl.h>

#include "app/view/display_mesh.h"
#include "geometry/parallel_for.h"

namespace cvl {

namespace {

// The arrays are read while the list is compiled, so the list keeps its own
// copy; client state is not recorded in a list.
void compile(MeshDrawable& drawable, const DisplayMesh& geometry)
{
    deleteDisplayList(drawable);
    if (geometry.corners() == 0) return;
    drawable.list = glGenLists(1);
    if (drawable.list == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, geometry.positions.data());
    glNormalPointer(GL_FLOAT, 0, geometry.normals.data());
    glNewList(drawable.list, GL_COMPILE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(geometry.corners()));
    glEndList();
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

void deleteDisplayList(MeshDrawable& drawable)
{
    if (drawable.list != 0) glDeleteLists(drawable.list, 1);
    drawable.list = 0;
}

void buildDisplayList(MeshDrawable& drawable, const Mesh& mesh)
{
    compile(drawable, displayMesh(mesh));
}

void buildDisplayLists(std::vector<MeshDrawable>& drawables, const std::vector<const Mesh*>& meshes)
{
    for (size_t i = meshes.size(); i < drawables.size(); ++i) deleteDisplayList(drawables[i]);
    drawables.resize(meshes.size());
    std::vector<DisplayMesh> geometry(meshes.size());
    parallelFor(meshes.size(), 0, [&](size_t i) { geometry[i] = displayMesh(*meshes[i]); });
    for (size_t i = 0; i < meshes.size(); ++i) {
        compile(drawables[i], geometry[i]);
        geometry[i] = DisplayMesh{};   // free as we go
    }
}

} // namespace cvl
