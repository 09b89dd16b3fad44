/*
 * Draws the 3-D view with fixed-function OpenGL: the board with its pieces, or in bed mode the
 * selected piece on the printer bed. App::drawScene sets viewport and scissor from the view
 * rectangle and rebuilds the bed display list when the selected piece changed. It then either
 * draws the cached texture or renders afresh through renderScene. A picture is copied into the
 * cache only when the same SceneKey is rendered twice in a row. restoreState ends every path, so
 * later interface drawing finds lighting, depth, scissor and matrices reset.
 */
#include "app/view/scene.h"

#include <cmath>

#include <GL/gl.h>

#include "app/program/app.h"
#include "app/program/frame_rules.h"
#include "app/view/piece_colour.h"
#include "app/view/scene_internal.h"
#include "app/view/view_camera.h"

namespace cvl {

namespace {

constexpr float kBottomColour[3] = {0.055f, 0.065f, 0.08f};
constexpr float kTopColour[3] = {0.12f, 0.145f, 0.17f};
constexpr float kFloorColour[3] = {0.4f, 0.5f, 0.58f};
constexpr float kFloorZ = -2;
// Floor lines every 50 mm, reaching 100 mm past the board.
constexpr float kFloorStep = 50, kFloorMargin = 100;
constexpr float kFloorMajorAlpha = 0.35f, kFloorMinorAlpha = 0.14f;
constexpr float kGlassColour[4] = {0.8f, 0.86f, 0.92f, 0.13f};
constexpr float kOpaqueBoardColour[4] = {0.86f, 0.89f, 0.93f, 1};
constexpr float kBedPlateColour[4] = {0.2f, 0.24f, 0.28f, 1};
constexpr float kBedGridColour[4] = {0.35f, 0.42f, 0.48f, 1};
constexpr float kBedVolumeColour[4] = {0.3f, 0.75f, 0.72f, 0.5f};
constexpr float kBedGridStep = 10;

void gradientBackground()
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // With both matrices at identity, the quad's corners at -1 and 1 fill the viewport in clip
    // space.
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor3fv(kBottomColour);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glColor3fv(kTopColour);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // glClear obeys the scissor set by drawScene, so only the view's rectangle of the depth buffer
    // is cleared.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void projection(const ViewVolume& v)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (v.ortho)
        glOrtho(v.left, v.right, v.bottom, v.top, v.nearPlane, v.farPlane);
    else
        glFrustum(v.left, v.right, v.bottom, v.top, v.nearPlane, v.farPlane);
    glMatrixMode(GL_MODELVIEW);
    // The model-view is left at identity, which lightsAndMaterial relies on for its light
    // positions.
    glLoadIdentity();
}

// Set with the model-view at identity, so the lights move with the camera.
void lightsAndMaterial()
{
    // A w of 0 makes both lights directional.
    const float key[4] = {0.35f, 0.55f, 1, 0}, keyDiffuse[4] = {0.85f, 0.85f, 0.82f, 1},
                keySpecular[4] = {0.35f, 0.35f, 0.35f, 1};
    const float fill[4] = {-0.6f, -0.3f, 0.4f, 0}, fillDiffuse[4] = {0.3f, 0.34f, 0.4f, 1};
    const float ambient[4] = {0.2f, 0.22f, 0.25f, 1}, specular[4] = {0.25f, 0.25f, 0.25f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, key);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, keyDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, keySpecular);
    glLightfv(GL_LIGHT1, GL_POSITION, fill);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, fillDiffuse);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Back faces are lit with reversed normals rather than left dark.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // glColor now sets ambient and diffuse, so setColour colours the lit pieces.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 28);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_MULTISAMPLE);
    glShadeModel(GL_SMOOTH);
}

// Every 500 mm from x = -100, and the centre line, are brighter.
void floorGrid(const Board& board)
{
    const float length = static_cast<float>(board.length) + kFloorMargin;
    const float halfWidth = static_cast<float>(board.width / 2) + kFloorMargin;
    // Lines carry no normals, so they are drawn unlit; lighting is switched back on for what
    // follows.
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    // The 0.1 mm slack lets float accumulation still reach the last line: a board length of 1000
    // draws lines from -100 to 1100.
    for (float x = -kFloorMargin; x <= length + 0.1f; x += kFloorStep) {
        // The tolerance of 1 absorbs float drift in the 50 mm steps, so x = 400 counts as major
        // even if it sums to 399.99.
        const bool major = std::fmod(x + kFloorMargin, 500.0f) < 1;
        glColor4f(kFloorColour[0], kFloorColour[1], kFloorColour[2], major ? kFloorMajorAlpha : kFloorMinorAlpha);
        glVertex3f(x, -halfWidth, kFloorZ);
        glVertex3f(x, halfWidth, kFloorZ);
    }
    for (float y = -halfWidth; y <= halfWidth + 0.1f; y += kFloorStep) {
        const bool centre = std::fabs(y) < 1;
        glColor4f(kFloorColour[0], kFloorColour[1], kFloorColour[2], centre ? kFloorMajorAlpha : kFloorMinorAlpha);
        glVertex3f(-kFloorMargin, y, kFloorZ);
        glVertex3f(length, y, kFloorZ);
    }
    glEnd();
    glEnable(GL_LIGHTING);
}

void setColour(const std::array<float, 3>& rgb) { glColor3f(rgb[0], rgb[1], rgb[2]); }

void callList(const MeshDrawable& drawable)
{
    // List 0 means nothing was compiled and is skipped.
    if (drawable.list != 0) glCallList(drawable.list);
}

// Drawn after the pieces without writing depth, so the pieces show through.
void glassBoard(const MeshDrawable& board)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColor4fv(kGlassColour);
    callList(board);
    // Depth writes come back on, or later depth clears and drawing would be affected.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void restoreState()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_NORMALIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

SceneKey sceneKey(const App& app, const std::array<int, 5>& viewport, bool bedMode)
{
    SceneKey k;
    k.viewport = viewport;
    // The result is compared by pointer and the geometry by list number; any change in a field
    // forces a fresh render.
    k.result = app.current.get();
    k.boardList = app.boardDrawable.list;
    k.bedList = app.bedDrawable.list;
    for (const MeshDrawable& d : app.pieceDrawables) k.pieceLists.push_back(d.list);
    k.bedMode = bedMode;
    k.selected = app.selected;
    const PrinterPreset& p = app.config.split.printer;
    k.bed = {p.bedX, p.bedY, p.bedZ};
    k.camera = app.camera;
    k.explode = app.explode;
    k.target = app.target;
    k.customTarget = app.customTarget;
    k.showBoard = app.showBoard;
    k.showStructure = app.showStructure;
    return k;
}

// Copies the view just drawn (viewport and scissor still set) into the cache.
void keepScene(SceneCache& cache, const SceneKey& key)
{
    // The fifth viewport entry, the framebuffer height, is only part of the key.
    const int x = key.viewport[0], y = key.viewport[1], w = key.viewport[2], h = key.viewport[3];
    GLint previous = 0;
    // The caller's texture binding is saved and rebound at the end, so the interface's texture
    // state is untouched.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (cache.texture == 0) glGenTextures(1, &cache.texture);
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    // Storage is reallocated only when the size changes; glTexImage2D with nullptr allocates
    // without data.
    if (cache.width != w || cache.height != h) {
        // Nearest filtering, since texels map one to one onto pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        cache.width = w;
        cache.height = h;
    }
    // Copies the framebuffer at window position x, y into the texture's corner.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, w, h);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    cache.key = key;
    cache.valid = true;
}

// One texel per pixel over the viewport: the same picture as drawn before.
void drawKeptScene(const SceneCache& cache)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    // GL_REPLACE keeps the current colour from tinting the picture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    // The coordinates 0 to 1 span the whole texture, which has the viewport's size because the key
    // includes the viewport.
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

void renderScene(App& app, int w, int h, bool bedMode)
{
    gradientBackground();
    const PrinterPreset& printer = app.config.split.printer;
    // Bed mode aims at the bed, a loaded result at its board, and otherwise the camera distance is
    // used toward the origin.
    const CameraAim aim = bedMode       ? bedAim(printer)
                          : app.current ? boardAim(app.camera.distance, app.current->board, app.customTarget, app.target)
                                        : CameraAim{app.camera.distance, {0, 0, 0}};
    // Bed mode always uses a perspective view.
    projection(viewVolume(app.camera.ortho && !bedMode, aim.distance, app.camera.fov, w, h));
    lightsAndMaterial();
    // Read in reverse: points are moved by -target, turned by yaw about z and pitch about x, then
    // pushed back by the distance and the pan.
    glTranslatef(-app.camera.panX, -app.camera.panY, static_cast<float>(-aim.distance));
    glRotatef(app.camera.pitch, 1, 0, 0);
    glRotatef(app.camera.yaw, 0, 0, 1);
    glTranslated(-aim.target[0], -aim.target[1], -aim.target[2]);

    if (bedMode) {
        drawPrinterBed(printer);
        // bedMode comes from drawScene, which passes current, selected and the piece count to
        // bedModeActive.
        const Piece& piece = app.current->split.pieces[size_t(app.selected)];
        setColour(pieceColour(piece.column, piece.row, false));
        // bedDrawable was built in drawScene from this piece's meshOnBed.
        callList(app.bedDrawable);
        return;
    }
    if (!app.current) return;
    const Board& board = app.current->board;
    const auto& pieces = app.current->split.pieces;
    floorGrid(board);
    const bool havePieces = app.showStructure && !pieces.empty();
    if (havePieces) {
        // Bounded by both sizes, so a drawable vector of another length is never indexed past its
        // end.
        for (size_t i = 0; i < pieces.size() && i < app.pieceDrawables.size(); ++i) {
            const Vec3 shift = explodeOffset(pieces[i].rect, board.length, app.explode);
            // Push and pop keep one piece's explode shift from carrying over to the next.
            glPushMatrix();
            glTranslated(shift.x, shift.y, shift.z);
            setColour(pieceColour(pieces[i].column, pieces[i].row, int(i) == app.selected));
            callList(app.pieceDrawables[i]);
            glPopMatrix();
        }
    }
    if (!app.showBoard) return;
    glShadeModel(GL_SMOOTH);
    // With pieces shown the board is see-through glass; otherwise it is drawn opaque.
    if (havePieces) {
        glassBoard(app.boardDrawable);
    } else {
        glColor4fv(kOpaqueBoardColour);
        callList(app.boardDrawable);
    }
}

} // namespace

namespace internal {
// When false, every frame renders afresh and nothing is kept.
bool sceneCacheEnabled = true;
} // namespace internal

void drawPrinterBed(const PrinterPreset& printer)
{
    const float x1 = static_cast<float>(printer.bedX), y1 = static_cast<float>(printer.bedY),
                z1 = static_cast<float>(printer.bedZ);
    glDisable(GL_LIGHTING);
    glColor4fv(kBedPlateColour);
    glBegin(GL_QUADS);
    // The plate lies half a millimetre below the grid lines at z = 0, so the lines pass the depth
    // test when seen from above.
    glVertex3f(0, 0, -0.5f);
    glVertex3f(x1, 0, -0.5f);
    glVertex3f(x1, y1, -0.5f);
    glVertex3f(0, y1, -0.5f);
    glEnd();

    glColor4fv(kBedGridColour);
    glBegin(GL_LINES);
    // 10 mm steps with 0.1 mm slack: a bedX of 235 draws lines from 0 to 230, and the volume
    // outline below adds the 235 edge.
    for (float x = 0; double(x) <= printer.bedX + 0.1; x += kBedGridStep) {
        glVertex3f(x, 0, 0);
        glVertex3f(x, y1, 0);
    }
    for (float y = 0; double(y) <= printer.bedY + 0.1; y += kBedGridStep) {
        glVertex3f(0, y, 0);
        glVertex3f(x1, y, 0);
    }
    glEnd();

    const float corners[4][2] = {{0, 0}, {x1, 0}, {x1, y1}, {0, y1}};
    glColor4fv(kBedVolumeColour);
    glBegin(GL_LINES);
    // Each corner adds its bottom edge, its top edge and its vertical edge, so the four passes
    // give the box's 12 edges.
    for (int i = 0; i < 4; ++i) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) % 4];
        glVertex3f(a[0], a[1], 0);
        glVertex3f(b[0], b[1], 0);
        glVertex3f(a[0], a[1], z1);
        glVertex3f(b[0], b[1], z1);
        glVertex3f(a[0], a[1], 0);
        glVertex3f(a[0], a[1], z1);
    }
    glEnd();
    glEnable(GL_LIGHTING);
}

void App::resetFraming()
{
    // Without a result nothing changes. Otherwise pan is cleared and the distance set from the
    // board length; yaw, pitch and fov stay.
    if (!current) return;
    camera.panX = camera.panY = 0;
    camera.distance = framingDistance(current->board.length);
}

void App::drawScene(int framebufferWidth, int framebufferHeight, float scaleX, float scaleY)
{
    const int w = static_cast<int>(viewRect[2] * scaleX);
    const int h = static_cast<int>(viewRect[3] * scaleY);
    if (w < 1 || h < 1) return;
    const int x = static_cast<int>(viewRect[0] * scaleX);
    // Interface units times scale give framebuffer pixels, and y is flipped for OpenGL's
    // bottom-left origin. viewRect y 20 and height 400 at scale 2 in a 1000-pixel framebuffer give
    // y = 1000 - 840 = 160.
    const int y = framebufferHeight - static_cast<int>((viewRect[1] + viewRect[3]) * scaleY);
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);

    const size_t pieceCount = current ? current->split.pieces.size() : 0;
    const bool bedMode = bedModeActive(bedView, current != nullptr, selected, pieceCount);
    // The bed list is rebuilt only when the selection differs from the piece it was last built
    // from.
    if (bedMode && selected != bedDrawablePiece) {
        buildDisplayList(bedDrawable, current->split.pieces[size_t(selected)].meshOnBed);
        bedDrawablePiece = selected;
    }
    const SceneKey key = sceneKey(*this, {x, y, w, h, framebufferHeight}, bedMode);
    if (internal::sceneCacheEnabled && sceneCache.valid && sceneCache.key == key) {
        drawKeptScene(sceneCache);
    } else {
        renderScene(*this, w, h, bedMode);
        // A picture is kept only on the second consecutive render with the same key. When the
        // camera stops, the first still frame renders and records lastDrawn, the second renders
        // and copies, and later frames draw the texture.
        if (internal::sceneCacheEnabled && sceneCache.lastDrawn == key) keepScene(sceneCache, key);
        sceneCache.lastDrawn = key;
    }
    // Runs after both the cached and the fresh path.
    restoreState();
}

} // namespace cvl
