#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/polygons.h"
#include "structure/fin_boxes_internal.h"
#include "support/fitting_clearance.h"

namespace cvl {
namespace {

// halfWidthAt reads only the outline: a plan-view polygon is board enough.
Board outlineBoard(const Path64& outline, double length)
{
    Board b;
    b.length = length;
    b.outline = {outline};
    return b;
}

// 1800 x 2 * hw rectangle from the tail.
Board rectBoard(double hw, double length = 1800)
{
    return outlineBoard(rectPath(0, -hw, length, hw)[0], length);
}

// Half width growing from 40 at the tail to 240 at x = 400, then constant.
Board taperedBoard()
{
    Path64 p{{0, toUnits(-40)}, {toUnits(400), toUnits(-240)}, {toUnits(1800), toUnits(-240)},
             {toUnits(1800), toUnits(240)}, {toUnits(400), toUnits(240)}, {0, toUnits(40)}};
    return outlineBoard(p, 1800);
}

struct Expect {
    const char* name;
    double x, y;
};

struct SetupCase {
    const char* setup;
    std::vector<Expect> boxes;
};

TEST(FinBoxes, StandardSetupsOnAWideBoard)
{
    const Board board = rectBoard(200);
    const SetupCase cases[] = {
        {"single", {{"center", 180, 0}}},
        {"twin", {{"twin L", 260, -170}, {"twin R", 260, 170}}},
        {"thruster", {{"rear", 90, 0}, {"side L", 280, -171}, {"side R", 280, 171}}},
        {"quad", {{"front L", 280, -171}, {"front R", 280, 171}, {"rear L", 150, -150}, {"rear R", 150, 150}}},
        {"five",
         {{"rear", 90, 0}, {"front L", 280, -171}, {"front R", 280, 171}, {"rear L", 150, -150},
          {"rear R", 150, 150}}},
        {"none", {}},
        {"Thruster", {}},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.setup);
        const std::vector<FinBox> boxes = presetFinBoxes(c.setup, board, 5, 2.5);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].name, c.boxes[i].name);
            EXPECT_NEAR(boxes[i].x, c.boxes[i].x, 1e-9);
            EXPECT_NEAR(boxes[i].y, c.boxes[i].y, 1e-6);
            const bool centre = c.boxes[i].y == 0;
            EXPECT_EQ(boxes[i].toe, centre ? 0 : 2.5);
            EXPECT_EQ(boxes[i].cant, centre ? 0 : 5);
            EXPECT_EQ(boxes[i].length, 117);   // default sizes until the catalogue applies
            EXPECT_EQ(boxes[i].width, 15.5);
        }
    }
}

TEST(FinBoxes, PairNeedsRoomBesideTheInset)
{
    // Tapered: hw(150) = 40 + 200 * 150 / 400 = 115; hw(x) <= 60 for x <= 40.
    std::vector<FinBox> boxes;
    addBoxPair(boxes, taperedBoard(), "p", 40, 50, 0, 0);   // hw 60 = inset + 10: nothing
    EXPECT_TRUE(boxes.empty());
    addBoxPair(boxes, taperedBoard(), "p", 41, 50, 0, 0);
    EXPECT_EQ(boxes.size(), 2u);

    // Quad on a board 60 mm wide each side at x 150 keeps only the front pair.
    const std::vector<FinBox> quad = presetFinBoxes("quad", rectBoard(60), 0, 0);
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0].name, "front L");
    EXPECT_EQ(quad[1].name, "front R");
    EXPECT_TRUE(presetFinBoxes("twin", Board{}, 0, 0).empty());   // no outline at all
}

TEST(FinBoxes, LayoutChoosesSourceAndSize)
{
    Board stl = rectBoard(200);
    Board design = stl;
    FinBox fileBox;
    fileBox.name = "f1";
    fileBox.x = 300;
    fileBox.y = -150;
    fileBox.cant = 7;
    fileBox.length = 50;
    FinBox fileCentre = fileBox;
    fileCentre.name = "f2";
    fileCentre.y = 0.5;
    design.fileFins = {fileBox, fileCentre};

    StructureParams p;   // fins auto, fcs2_print
    std::vector<FinBox> boxes = layoutFinBoxes(stl, p);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].name, "rear");
    EXPECT_EQ(boxes[0].length, 108);
    EXPECT_EQ(boxes[0].width, 37.5);
    EXPECT_EQ(boxes[0].depth, 18);
    EXPECT_EQ(boxes[0].radius, 18.75);
    EXPECT_TRUE(boxes[0].printed);
    EXPECT_EQ(boxes[2].name, "side R");

    boxes = layoutFinBoxes(design, p);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].name, "f1");
    EXPECT_EQ(boxes[0].length, 108);
    EXPECT_EQ(boxes[0].cant, 5);            // off the centre line: fin_cant
    EXPECT_EQ(boxes[1].cant, 7);            // on it: as the design had it
    p.fin_size_from_file = true;
    boxes = layoutFinBoxes(design, p);
    EXPECT_EQ(boxes[0].length, 50);
    EXPECT_FALSE(boxes[0].printed);
    EXPECT_EQ(boxes[0].cant, 5);

    StructureParams q;
    q.fin_system = "no_such_box";
    q.fins = "single";
    boxes = layoutFinBoxes(stl, q);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].length, 117);
    EXPECT_EQ(boxes[0].width, 15.5);
    EXPECT_EQ(boxes[0].depth, 25.5);
    EXPECT_EQ(boxes[0].radius, 7.75);
    EXPECT_FALSE(boxes[0].printed);

    q.fin_system = "custom";
    q.custom_box.length = 90;
    q.custom_box.width = 12;
    q.custom_box.depth = 20;
    q.custom_box.radius = 6;
    boxes = layoutFinBoxes(stl, q);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].length, 90);
    EXPECT_EQ(boxes[0].width, 12);
    EXPECT_EQ(boxes[0].depth, 20);
    EXPECT_EQ(boxes[0].radius, 6);
    EXPECT_FALSE(boxes[0].printed);
}

TEST(FinBoxes, HandEnteredFinsWinWhateverTheSetup)
{
    StructureParams p;
    p.fins = "none";
    FinBox a;
    a.name = "mine";
    a.x = 123;
    a.y = 45;
    a.toe = 3;
    a.length = 77;
    p.customFins = {a, a};
    std::vector<FinBox> boxes = layoutFinBoxes(rectBoard(200), p);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].name, "mine");
    EXPECT_EQ(boxes[0].x, 123);
    EXPECT_EQ(boxes[0].y, 45);
    EXPECT_EQ(boxes[0].toe, 3);
    EXPECT_EQ(boxes[0].length, 77);
    EXPECT_TRUE(boxes[0].printed);   // fcs2_print is printed
    p.fin_system = "futures";
    EXPECT_FALSE(layoutFinBoxes(rectBoard(200), p)[0].printed);
    p.fin_system = "bogus";
    EXPECT_FALSE(layoutFinBoxes(rectBoard(200), p)[0].printed);
}

TEST(FinBoxes, FootprintOfAStraightBox)
{
    FinBox b;   // 117 x 15.5, radius 7.75, not printed, no cant
    b.x = 200;
    const Path64 p = boxFootprint(b, 5);
    ASSERT_EQ(p.size(), 52u);
    EXPECT_GT(pathArea(p), 0);
    const Box2 bb = pathsBounds({p});
    EXPECT_NEAR(bb.x0, 200 - 63.5, 1e-3);
    EXPECT_NEAR(bb.x1, 200 + 63.5, 1e-3);
    EXPECT_NEAR(bb.y0, -12.75, 1e-3);
    EXPECT_NEAR(bb.y1, 12.75, 1e-3);
    // The first point: arc of (+hx, +hy) at angle 0; hx = 63.5 - 12.75, hy = 0.
    EXPECT_EQ(p[0].X, toUnits(263.5));
    EXPECT_EQ(p[0].Y, 0);
    EXPECT_EQ(p[25], p[26]);   // hy = 0: arc ends stay even where they coincide
}

TEST(FinBoxes, FootprintCantAndToe)
{
    const double deg = std::numbers::pi / 180;
    FinBox b;
    b.x = 300;
    b.y = 100;
    b.toe = 2.5;
    b.cant = 5;
    FinBox straight = b;
    straight.toe = 0;

    // Cant widens by tan(cant) x depth and shifts half of that to the centre line.
    const double a = std::tan(5 * deg) * b.depth;
    const Box2 s = pathsBounds({boxFootprint(straight, 5)});
    EXPECT_NEAR(s.y1 - s.y0, 25.5 + a, 1e-3);
    EXPECT_NEAR((s.y0 + s.y1) / 2, 100 - a / 2, 1e-3);

    // Printed boxes ignore the cant.
    FinBox printed = b, flat = b;
    printed.printed = flat.printed = true;
    flat.cant = 0;
    EXPECT_EQ(boxFootprint(printed, 5), boxFootprint(flat, 5));

    // Toe turns the right box by -toe and its mirror by +toe.
    FinBox mirror = b;
    mirror.y = -100;
    const Path64 r = boxFootprint(b, 5), l = boxFootprint(mirror, 5);
    // First point: u = hx + r = 63.5; v = hy + shift = 0 on the right, a on the left.
    EXPECT_NEAR(toMm(r[0].Y) - 100, -std::sin(2.5 * deg) * 63.5, 2e-3);
    EXPECT_NEAR(toMm(l[0].Y) + 100, std::sin(2.5 * deg) * 63.5 + std::cos(2.5 * deg) * a, 2e-3);
    EXPECT_NEAR(toMm(r[0].X) - 300, std::cos(2.5 * deg) * 63.5, 2e-3);
}

TEST(FinBoxes, PlugsAndTheirAutomaticPlaces)
{
    StructureParams p;
    Structure s;
    Paths64 prints;

    // No box near the centre line: 75 with the defaults.
    EXPECT_DOUBLE_EQ(autoLeashX({}, p), 75);
    p.leash.diameter = 150;   // d/2 + plug_wall + 15 = 94 > 75
    EXPECT_DOUBLE_EQ(autoLeashX({}, p), 94);
    p.leash.diameter = 25;

    Board b;
    b.length = 1800;
    EXPECT_DOUBLE_EQ(autoVentX(b), 1450);
    b.length = 400;
    EXPECT_DOUBLE_EQ(autoVentX(b), 100);

    addPlug(s, prints, p, "leash", p.leash, 75);
    addPlug(s, prints, p, "vent", p.vent, 1450);   // disabled by default
    PlugSpec zero = p.leash;
    zero.diameter = 0;
    addPlug(s, prints, p, "zero", zero, 10);
    PlugSpec atTail = p.leash;
    atTail.x = 0;
    atTail.y = 20;
    addPlug(s, prints, p, "tail", atTail, 75);
    ASSERT_EQ(s.plugs.size(), 2u);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(s.plugs[0].name, "leash");
    EXPECT_EQ(s.plugs[0].x, 75);
    EXPECT_EQ(s.plugs[0].diameter, 25);
    EXPECT_EQ(s.plugs[0].depth, 30);
    EXPECT_EQ(s.plugs[1].x, 0);   // an x of 0 is a position, not "automatic"
    EXPECT_EQ(s.plugs[1].y, 20);
    EXPECT_EQ(prints[0].size(), 64u);
    EXPECT_NEAR(pathsBounds({prints[0]}).x1, 75 + 12.5 + 4, 1e-3);
}

TEST(FinBoxes, AutomaticLeashKeepsOffTheBoxes)
{
    // Every fin system in the default thruster, and a rear box far enough
    // forward for the plug to fit behind it.
    const Board board = rectBoard(200);
    for (const char* system : {"fcs2_print", "futures", "fcs2", "fcs_fusion"}) {
        SCOPED_TRACE(system);
        StructureParams p;
        p.fin_system = system;
        const std::vector<FinBox> boxes = layoutFinBoxes(board, p);
        const double x = autoLeashX(boxes, p);
        const Paths64 cavity{circlePath(x, 0, p.leash.diameter / 2, 64)};
        const Paths64 ground{circlePath(x, 0, p.leash.diameter / 2 + p.plug_wall, 64)};
        for (const FinBox& box : boxes) {
            EXPECT_TRUE(intersectPaths(cavity, {boxFootprint(box, p.box_wall)}).empty()) << box.name;
            EXPECT_TRUE(intersectPaths(ground, {boxFootprint(box, p.box_wall)}).empty()) << box.name;
        }
    }

    StructureParams p;
    FinBox rear;
    rear.x = 200;   // g = 200 - 58.5 - 5 - 4 - 12.5 - 2 = 118 > 75: the plug stays at 75
    p.customFins = {rear};
    EXPECT_DOUBLE_EQ(autoLeashX(p.customFins, p), 75);
    rear.x = 140;   // g = 58
    p.customFins = {rear};
    EXPECT_DOUBLE_EQ(autoLeashX(p.customFins, p), 58);
    rear.x = 90;    // cannot fit behind: just ahead of its footprint
    p.customFins = {rear};
    EXPECT_DOUBLE_EQ(autoLeashX(p.customFins, p), 90 + 58.5 + 5 + 4 + 12.5 + 2);
}

TEST(FinBoxes, GivenLeashPositionStaysEvenOnABox)
{
    StructureParams p;
    p.leash.x = 90;
    Structure s;
    Paths64 prints;
    FinBox rear;
    rear.x = 90;
    addPlug(s, prints, p, "leash", p.leash, autoLeashX({rear}, p));
    ASSERT_EQ(s.plugs.size(), 1u);
    EXPECT_EQ(s.plugs[0].x, 90);
}

// Keeping cavities inside: the boards are plan-view outlines, the region
// is the outline itself, and the default rail (6 mm) is the keep-off.

// A swallow tail: the notch runs from (0, +-100) to its apex at (120, 0).
Path64 swallowOutline()
{
    return {{0, toUnits(-200)},   {toUnits(1000), toUnits(-200)}, {toUnits(1000), toUnits(200)},
            {0, toUnits(200)},    {0, toUnits(100)},             {toUnits(120), 0},
            {0, toUnits(-100)}};
}

// Half width 30 up to x 300, then 200.
Path64 steppedOutline()
{
    return {{0, toUnits(-30)},   {toUnits(300), toUnits(-30)},   {toUnits(300), toUnits(-200)},
            {toUnits(1000), toUnits(-200)}, {toUnits(1000), toUnits(200)}, {toUnits(300), toUnits(200)},
            {toUnits(300), toUnits(30)},    {0, toUnits(30)}};
}

// Tapering faster on the right (+y) side than on the left.
Path64 lopsidedOutline()
{
    return {{0, toUnits(-60)},  {toUnits(400), toUnits(-240)}, {toUnits(1800), toUnits(-240)},
            {toUnits(1800), toUnits(240)}, {toUnits(500), toUnits(240)}, {0, toUnits(30)}};
}

FinBox printedBox(const char* name, double x, double y, double toe = 0)
{
    FinBox b;   // the fcs2_print size
    b.name = name;
    b.x = x;
    b.y = y;
    b.toe = toe;
    b.cant = std::fabs(y) < 1 ? 0 : 5;
    b.length = 108;
    b.width = 37.5;
    b.depth = 18;
    b.radius = 18.75;
    b.printed = true;
    return b;
}

double drawnClearance(const FinBox& b, const Path64& outline)
{
    return test::clearanceToOutline(test::drawnBox(b), {outline});
}

// Inside by the rail, the 0.2 mm clearance of the cavity, and no more than
// a fine step beyond: the nearest place, not just any.
constexpr double kLeast = 6 + 0.2 - 1e-3, kMost = 6 + 0.2 + 0.4;

struct MoveCase {
    const char* what;
    Path64 outline;
    std::vector<FinBox> boxes;
    bool forward, inward;   // how the moved boxes must have gone
};

TEST(KeepInside, BoxesMoveInwardThenForwardToTheNearestPlace)
{
    const Path64 tapered = taperedBoard().outline[0];
    const MoveCase cases[] = {
        {"side pair whose rear ends cross a tapering tail",
         tapered,
         {printedBox("rear", 90, 0), printedBox("side L", 280, -151, 2.5), printedBox("side R", 280, 151, 2.5)},
         false,
         true},
        {"pair on a tail too narrow for it, wide ahead",
         steppedOutline(),
         {printedBox("p L", 280, -150, 2.5), printedBox("p R", 280, 150, 2.5)},
         true,
         false},
        {"centre box in a swallow's notch", swallowOutline(), {printedBox("center", 90, 0)}, true, false},
        {"pair crossing on one side only moves as one", lopsidedOutline(),
         {printedBox("q L", 280, -150, 2.5), printedBox("q R", 280, 150, 2.5)}, false, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FinBox> boxes = c.boxes;
        const std::vector<FittingMove> moves = keepBoxesInside(boxes, {c.outline}, StructureParams{}, 1000);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        size_t moved = 0;
        double tightest = 1e9;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const FinBox &was = c.boxes[i], &now = boxes[i];
            EXPECT_EQ(now.name, was.name);
            EXPECT_GE(drawnClearance(now, c.outline), kLeast) << now.name;
            if (now.x == was.x && now.y == was.y) continue;
            ASSERT_LT(moved, moves.size());
            const FittingMove& m = moves[moved++];
            EXPECT_EQ(m.name, was.name);
            EXPECT_FALSE(m.plug);
            EXPECT_TRUE(m.placed);
            EXPECT_EQ(m.fromX, was.x);
            EXPECT_EQ(m.fromY, was.y);
            EXPECT_EQ(m.toX, now.x);
            EXPECT_EQ(m.toY, now.y);
            EXPECT_EQ(now.x > was.x, c.forward);
            EXPECT_EQ(std::fabs(now.y) < std::fabs(was.y), c.inward);
            EXPECT_EQ(now.y * was.y >= 0, true) << "stays on its side";
            tightest = std::min(tightest, drawnClearance(now, c.outline));
        }
        EXPECT_EQ(moved, moves.size());
        EXPECT_GT(moved, 0u);
        EXPECT_LE(tightest, kMost);
        if (boxes.size() == 2) {
            EXPECT_EQ(boxes[0].x, boxes[1].x);
            EXPECT_EQ(boxes[0].y, -boxes[1].y);
        }
    }
}

TEST(KeepInside, BoxesThatFitStayAndTheKeepOffIsTheRail)
{
    std::vector<FinBox> boxes = {printedBox("a", 400, 0), printedBox("b", 400, 150, 2.5)};
    EXPECT_TRUE(keepBoxesInside(boxes, rectBoard(200).outline, StructureParams{}, 1800).empty());
    EXPECT_EQ(boxes[1].y, 150);

    // Drawn 171.1 mm out at most (150 + 18.75 + the toe's turn): a rail of 35
    // leaves too little room, and the box comes in until the rail fits.
    StructureParams wide;
    wide.rail_width = 35;
    keepBoxesInside(boxes, rectBoard(200).outline, wide, 1800);
    EXPECT_LT(boxes[1].y, 150);
    EXPECT_GE(drawnClearance(boxes[1], rectBoard(200).outline[0]), 35.2 - 1e-3);
    EXPECT_LE(drawnClearance(boxes[1], rectBoard(200).outline[0]), 35.6);

    // Without a rail the box's own wall still stays between cavity and edge.
    StructureParams none;
    none.rail_width = 0;
    boxes = {printedBox("c", 400, 195)};
    keepBoxesInside(boxes, rectBoard(200).outline, none, 1800);
    EXPECT_GE(drawnClearance(boxes[0], rectBoard(200).outline[0]), none.box_wall + 0.2 - 1e-3);
}

TEST(KeepInside, NoPlaceLeftRemovesTheFitting)
{
    // 40 mm wide: a printed box needs 2 x (18.95 + 6); a Futures box fits.
    std::vector<FinBox> boxes = {printedBox("wide", 90, 0), FinBox{}};
    boxes[1].name = "narrow";
    boxes[1].x = 300;
    std::vector<FittingMove> moves = keepBoxesInside(boxes, rectBoard(20).outline, StructureParams{}, 1800);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].name, "narrow");
    EXPECT_EQ(boxes[0].x, 300);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].name, "wide");
    EXPECT_FALSE(moves[0].placed);
    EXPECT_EQ(moves[0].fromX, 90);

    // Room only past the middle of the board is no place for a fin box.
    const Path64 late{{0, toUnits(-20)},   {toUnits(600), toUnits(-20)},  {toUnits(600), toUnits(-200)},
                      {toUnits(1000), toUnits(-200)}, {toUnits(1000), toUnits(200)}, {toUnits(600), toUnits(200)},
                      {toUnits(600), toUnits(20)},    {0, toUnits(20)}};
    boxes = {printedBox("center", 90, 0)};
    moves = keepBoxesInside(boxes, {late}, StructureParams{}, 1000);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_FALSE(moves[0].placed);
    boxes = {printedBox("center", 90, 0)};
    moves = keepBoxesInside(boxes, {late}, StructureParams{}, 1600);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GT(boxes[0].x, 600);
}

TEST(KeepInside, PlugsMoveForwardAlongTheBoard)
{
    const StructureParams p;
    // On the centre line the notch's apex is nearest: the plug's cavity
    // (12.5) and the rail (6) fit 18.5 mm ahead of it. Off the line at y 30,
    // a 12 mm plug sits beside the notch's edge, 0.64 x - 53.76 = 6 + 6 from it.
    struct Case {
        const char* what;
        std::vector<FinBox> boxes;
        Plug plug;
        double least, most;   // where x must end
    };
    const Case cases[] = {
        {"leash in the notch", {}, {"leash", 75, 0, 25, 30}, 138.5 - 0.01, 138.5 + 0.3},
        // Past the box's ground (to 200 + 54 + 5) by the plug's cavity.
        {"leash in the notch, a box just ahead", {printedBox("center", 200, 0)}, {"leash", 75, 0, 25, 30},
         271.5 - 0.01, 271.5 + 0.3},
        {"plug off the centre line keeps its y", {}, {"vent", 60, 30, 12, 20}, 102.75 - 0.01, 102.75 + 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Plug> plugs = {c.plug};
        const std::vector<FittingMove> moves = keepPlugsInside(plugs, c.boxes, {swallowOutline()}, p, 1000);
        ASSERT_EQ(plugs.size(), 1u);
        EXPECT_GE(plugs[0].x, c.least);
        EXPECT_LE(plugs[0].x, c.most);
        EXPECT_EQ(plugs[0].y, c.plug.y);
        EXPECT_GE(test::clearanceToOutline(test::drawnPlug(plugs[0]), {swallowOutline()}), 6 - 1e-3);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_TRUE(moves[0].plug);
        EXPECT_TRUE(moves[0].placed);
        EXPECT_EQ(moves[0].name, c.plug.name);
        EXPECT_EQ(moves[0].toX, plugs[0].x);
        for (const FinBox& b : c.boxes)
            EXPECT_TRUE(intersectPaths({plugFootprint(plugs[0], 0)}, {boxFootprint(b, p.box_wall)}).empty());
    }

    // At the nose there is nowhere further to go.
    std::vector<Plug> plugs = {{"vent", 995, 0, 12, 20}, {"leash", 500, 0, 25, 30}};
    const std::vector<FittingMove> moves = keepPlugsInside(plugs, {}, {swallowOutline()}, p, 1000);
    ASSERT_EQ(plugs.size(), 1u);
    EXPECT_EQ(plugs[0].name, "leash");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].name, "vent");
    EXPECT_FALSE(moves[0].placed);
}

TEST(KeepInside, CavityCant)
{
    FinBox side = printedBox("s", 300, 100);
    EXPECT_EQ(cavityCant(side), 0);   // printed: the cavity is straight
    side.printed = false;
    EXPECT_EQ(cavityCant(side), 5);
    FinBox centre = side;
    centre.y = 0.5;
    centre.cant = 7;
    EXPECT_EQ(cavityCant(centre), 0);
}

} // namespace
} // namespace cvl
