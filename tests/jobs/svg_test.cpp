/*
 * Tests the SVG plan: path data taken from integer paths, the page size derived from the board,
 * the colours and transforms of pieces, fin boxes and plugs, the order they are drawn in, and the
 * error for a path that cannot be written. `drawing` writes plano.svg into a temporary folder and
 * reads it back. `count` counts occurrences of a string, starting each search one character after
 * the last match.
 */
#include <gtest/gtest.h>

#include "geometry/polygons.h"
#include "jobs/svg_drawing_internal.h"
#include "support/temp_dir.h"

using namespace cvl;

namespace {

std::string drawing(const Board& b, const Structure& s, const SplitResult& split)
{
    test::TempDir dir;
    writeSvg(dir.file("plano.svg"), b, s, split);
    return test::readFile(dir.file("plano.svg"));
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1))
        ++n;
    return n;
}

} // namespace

// 10000 units print as 10.00, so there are 1000 units per millimetre, and y is negated (0 prints
// as -0.00). The three-point path is closed with Z. The one-point path and the empty path add
// nothing.
TEST(Svg, PathData)
{
    Paths64 paths = {{{0, 0}, {10000, 0}, {10000, 5000}}, {{1, 1}}, {}};
    EXPECT_EQ(svgPathData(paths), "M0.00,-0.00 L10.00,-0.00 L10.00,-5.00 Z ");
    EXPECT_EQ(svgPathData({}), "");
}

// A length of 1800 and a width of 500 give a viewBox 1860 x 560 starting at (-30, -280), which is
// a 30 mm margin around a board centred on y 0. For a width of 500.7, the viewBox keeps 560.7 but
// the height attribute is 560, without the fraction.
TEST(Svg, PageSize)
{
    struct Case {
        double width;
        const char* start;
    };
    const Case cases[] = {
        {500, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-30 -280 1860 560' width='1860' height='560'>\n"},
        {500.7, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-30 -280.35 1860 560.7' width='1860' height='560'>\n"},
    };
    for (const Case& c : cases) {
        Board b;
        b.length = 1800;
        b.width = c.width;
        std::string t = drawing(b, {}, {});
        EXPECT_EQ(t.substr(0, t.find('\n') + 1), c.start);
        EXPECT_NE(t.find(">cola</text>\n"), std::string::npos);
        EXPECT_NE(t.find(">morro</text>\n</svg>\n"), std::string::npos);
        // With no boxes or plugs there are no circles and no strokes in the box colour.
        EXPECT_EQ(count(t, "<circle"), 0u);
        EXPECT_EQ(count(t, "stroke='#2b59c3'"), 0u);
    }
}

// A piece that fits is outlined in #e4572e and one that does not in #d00000. Because y is flipped,
// the planned rectangle at y 0..50 is drawn at y -50. Each box rotates about its own point, with y
// flipped, and the plug's diameter of 25 becomes a radius of 12.5.
TEST(Svg, PiecesBoxesAndPlugs)
{
    Board b;
    b.length = 1800;
    b.width = 500;
    Structure s;
    FinBox centre, side;
    centre.x = 100;
    side.x = 200;
    side.y = 50;
    side.toe = 2.5;
    s.finBoxes = {centre, side};
    s.plugs.push_back({"leash", 30, 0, 25, 30});
    SplitResult split;
    Piece a, c;
    a.name = "A01";
    a.fits = true;
    a.planned = rectPath(0, 0, 100, 50);
    c.name = "B01";
    c.fits = false;
    c.planned = rectPath(0, -50, 100, 0);
    split.pieces = {a, c};
    std::string t = drawing(b, s, split);
    EXPECT_NE(t.find("<rect x='0' y='-50' width='100' height='50' fill='none' stroke='#e4572e'"), std::string::npos);
    EXPECT_NE(t.find("<rect x='0' y='-0' width='100' height='50' fill='none' stroke='#d00000'"), std::string::npos);
    EXPECT_NE(t.find("paint-order='stroke'>A01</text>\n"), std::string::npos);
    EXPECT_NE(t.find("transform='rotate(-0 100 -0)'"), std::string::npos);
    EXPECT_NE(t.find("transform='rotate(2.5 200 -50)'"), std::string::npos);
    EXPECT_NE(t.find("<circle cx='30' cy='-0' r='12.5' fill='#ffffff' stroke='#c3402b' stroke-width='1.5'/>"),
              std::string::npos);
    // Names are drawn last, over the boxes and plugs.
    EXPECT_GT(t.find(">A01</text>"), t.rfind("<circle"));
    EXPECT_GT(t.find(">A01</text>"), t.rfind("stroke='#2b59c3'"));
    EXPECT_GT(t.find(">B01</text>"), t.find(">A01</text>"));
}

// When the folder is missing, the error names the path and adds "(la carpeta no existe)".
TEST(Svg, UnwritablePathFails)
{
    test::TempDir dir;
    std::string path = dir.file("no/existe/plano.svg");
    try {
        writeSvg(path, {}, {}, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede escribir: " + path + " (la carpeta no existe)");
    }
}
