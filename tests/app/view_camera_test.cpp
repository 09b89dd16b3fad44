/*
 * Tests the pure helpers behind the 3D view against hand-worked numbers: piece colour, when the
 * bed view applies, camera aim, projection volume and explode offset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/view/piece_colour.h"
#include "app/view/view_camera.h"

using namespace cvl;

// Hue repeats every six columns (0, 6 and 12 match, as do 2 and 8). Odd and even rows differ in
// shade, and selection gives one pale colour for any row.
TEST(PieceColour, HueByColumnWrappingAtSixShadeByRowParityPaleWhenSelected)
{
    struct Case {
        int column, row;
        bool selected;
        std::array<float, 3> rgb;
    };
    // Hue 0.5 is the cyan sector (p, v, v); hue 0.08 the red-to-yellow one (v, t, p).
    const Case cases[] = {
        {0, 1, false, {0.46f, 0.92f, 0.92f}},
        {0, 2, false, {0.2964f, 0.78f, 0.78f}},
        {0, 3, false, {0.46f, 0.92f, 0.92f}},
        {6, 1, false, {0.46f, 0.92f, 0.92f}},
        {12, 2, false, {0.2964f, 0.78f, 0.78f}},
        {0, 1, true, {0.85f, 1, 1}},
        {0, 2, true, {0.85f, 1, 1}},
        {2, 1, false, {0.92f, 0.6808f, 0.46f}},
        {8, 1, false, {0.92f, 0.6808f, 0.46f}},
    };
    for (const Case& c : cases) {
        const auto rgb = pieceColour(c.column, c.row, c.selected);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[size_t(i)], c.rgb[size_t(i)], 1e-4)
                << "column " << c.column << " row " << c.row << " channel " << i;
    }
}

TEST(PieceColour, NeighbouringColumnsDiffer)
{
    // c + 1 reaches 6, which repeats column 0, so the wrap pair must differ too.
    for (int c = 0; c < 6; ++c)
        EXPECT_NE(pieceColour(c, 1, false), pieceColour(c + 1, 1, false)) << c;
}

TEST(ViewCamera, BedModeNeedsAResultAndASelectionWithinThePieces)
{
    // Both flags must hold and the index must lie in [0, count).
    EXPECT_TRUE(bedModeActive(true, true, 0, 3));
    EXPECT_TRUE(bedModeActive(true, true, 2, 3));
    EXPECT_FALSE(bedModeActive(false, true, 0, 3));
    EXPECT_FALSE(bedModeActive(true, false, 0, 3));
    EXPECT_FALSE(bedModeActive(true, true, -1, 3));
    EXPECT_FALSE(bedModeActive(true, true, 3, 3));
    EXPECT_FALSE(bedModeActive(true, true, 0, 0));
}

TEST(ViewCamera, AimsAtTheBedOrTheBoardOrTheGivenTarget)
{
    // The target halves the first two sizes and quarters the third, giving 128, 100, 75; the
    // distance is 2.8 times the third, 840.
    const CameraAim bed = bedAim({"p", 256, 200, 300});
    EXPECT_DOUBLE_EQ(bed.distance, 2.8 * 300);
    EXPECT_EQ(bed.target, (std::array<double, 3>{128, 100, 75}));

    Board board;
    board.length = 1800;
    board.maxThickness = 60;
    // Without the flag, the target is half the board length and half its maximum thickness; with
    // it, the given point is kept.
    const CameraAim middle = boardAim(2500, board, false, {1, 2, 3});
    EXPECT_DOUBLE_EQ(middle.distance, 2500);
    EXPECT_EQ(middle.target, (std::array<double, 3>{900, 0, 30}));
    EXPECT_EQ(boardAim(2500, board, true, {1, 2, 3}).target, (std::array<double, 3>{1, 2, 3}));
}

TEST(ViewCamera, ProjectionVolumes)
{
    const double t = std::tan(35.0 / 2 * 3.14159 / 180);
    // The orthographic half-height is the distance times the half-angle tangent, widened by the
    // 200 by 100 aspect. Depth runs from -25 to 25 times the distance.
    const ViewVolume ortho = viewVolume(true, 1000, 35, 200, 100);
    EXPECT_TRUE(ortho.ortho);
    EXPECT_NEAR(ortho.top, 1000 * t, 1e-3);
    EXPECT_NEAR(ortho.right, 2000 * t, 1e-3);
    EXPECT_NEAR(ortho.left, -ortho.right, 1e-9);
    EXPECT_DOUBLE_EQ(ortho.nearPlane, -25000);
    EXPECT_DOUBLE_EQ(ortho.farPlane, 25000);

    // Perspective puts the near plane at a fiftieth of the distance, 20 for 1000, and sizes the
    // frustum there.
    const ViewVolume persp = viewVolume(false, 1000, 35, 200, 100);
    EXPECT_FALSE(persp.ortho);
    EXPECT_DOUBLE_EQ(persp.nearPlane, 20);
    EXPECT_NEAR(persp.top, 20 * t, 1e-5);
    EXPECT_NEAR(persp.right, 40 * t, 1e-5);
    EXPECT_DOUBLE_EQ(viewVolume(false, 10, 35, 200, 100).nearPlane, 1);   // never closer than 1 mm
}

TEST(ViewCamera, ExplodeSpreadsPiecesFromTheBoardMiddle)
{
    Box2 rect;
    rect.x0 = 1200;
    rect.x1 = 1400;
    rect.y0 = 40;
    rect.y1 = 160;
    const Vec3 none = explodeOffset(rect, 1800, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.z, 0);
    // At factor 1, x moves 0.35 of the centre's offset from the board middle (1300 - 900 gives
    // 140), y moves 1.2 times its centre (120), and z moves 20; factor 0.5 halves the lift.
    const Vec3 full = explodeOffset(rect, 1800, 1);
    EXPECT_DOUBLE_EQ(full.x, 0.35 * (1300 - 900));
    EXPECT_DOUBLE_EQ(full.y, 1.2 * 100);
    EXPECT_DOUBLE_EQ(full.z, 20);
    const Vec3 half = explodeOffset(rect, 1800, 0.5f);
    EXPECT_DOUBLE_EQ(half.z, 10);
}
