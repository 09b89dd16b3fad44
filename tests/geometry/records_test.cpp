/*
 * Checks the default values of the job, structure, board and fin box records, and checks that
 * copying a Board keeps a working surface callback.
 */
#include <gtest/gtest.h>

#include "geometry/records.h"

using namespace cvl;

TEST(Records, DefaultJobConfig)
{
    JobConfig c;
    EXPECT_EQ(c.input, "");
    EXPECT_EQ(c.out, "out");
    EXPECT_EQ(c.load.units, "auto");
    EXPECT_EQ(c.load.res, 0.5);
    EXPECT_EQ(c.split.printer.name, "custom");
    EXPECT_EQ(c.split.printer.bedX, 256);
    EXPECT_EQ(c.split.printer.bedY, 256);
    EXPECT_EQ(c.split.printer.bedZ, 256);
    EXPECT_EQ(c.split.margin, 3);
    EXPECT_EQ(c.split.seam, 1.6);
    EXPECT_TRUE(c.split.center_split);
    EXPECT_EQ(c.split.density, 1.27);
    EXPECT_TRUE(c.write_full);
    EXPECT_EQ(c.params.patternParams.pattern, "voronoi");
    EXPECT_EQ(c.params.style, "ibeam");
}

TEST(Records, PlugsDefaultToAutomaticPlacement)
{
    StructureParams p;
    EXPECT_TRUE(p.leash.enabled);
    EXPECT_FALSE(p.vent.enabled);
    EXPECT_EQ(p.leash.x, -1);
    EXPECT_EQ(p.vent.x, -1);
    EXPECT_EQ(p.leash.diameter, 25);
    EXPECT_EQ(p.leash.depth, 30);
    EXPECT_EQ(p.vent.diameter, 12);
    EXPECT_EQ(p.vent.depth, 20);
}

TEST(Records, EmptyBoardAndBoxes)
{
    Board b;
    EXPECT_EQ(b.gridCell, 2);
    EXPECT_EQ(b.binCell, 10);
    EXPECT_FALSE(b.surface);
    FinBox f;
    EXPECT_EQ(f.length, 117);
    EXPECT_EQ(f.width, 15.5);
    EXPECT_EQ(f.depth, 25.5);
    EXPECT_EQ(f.radius, 7.75);
    // An empty Box2 starts inverted, with its lower x bound far above its upper one.
    Box2 e;
    EXPECT_EQ(e.x0, 1e300);
    EXPECT_EQ(e.x1, -1e300);
}

TEST(Records, CopiedSurfaceAnswersAlike)
{
    Board b;
    // Top and bottom give different answers at (3, 2), 5 and 1, so the comparisons below also show
    // that the copy passes the flag through.
    b.surface = [](double x, double y, bool top) { return top ? x + y : x - y; };
    // Copying the Board copies the callback, so both boards must give the same answer for each
    // value of the flag.
    Board c = b;
    ASSERT_TRUE(c.surface);
    EXPECT_EQ(c.surface(3, 2, true), b.surface(3, 2, true));
    EXPECT_EQ(c.surface(3, 2, false), b.surface(3, 2, false));
}
