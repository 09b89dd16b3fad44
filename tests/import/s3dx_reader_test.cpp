// Design file reader and surface table: text access, curves, keys, fin
// boxes, section and guide tests, refusals, and heights read from the table.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "import/s3dx_read.h"
#include "import/s3dx_surface_internal.h"
#include "s3dx_fixtures.h"

using namespace cvl;
using namespace cvl::test;

namespace {

// Returns the message of the std::runtime_error that readS3dxText throws, or an empty string when
// the text reads without one; exceptions of other types pass through to the test.
std::string readError(const std::string& text)
{
    S3dxInfo info;
    try {
        // The file name given here is the one that appears in the refusal messages, as the
        // RefusedInput cases show.
        readS3dxText(text, "tabla.s3dx", info);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

S3dxDesign read(const std::string& text, S3dxInfo& info)
{
    return readS3dxText(text, "tabla.s3dx", info);
}

// Wraps the body in a Box element inside an element named Box_i, the layout the fin box tests
// read.
std::string box(int i, const std::string& body)
{
    return element("Box_" + std::to_string(i), "<Box>" + body + "</Box>");
}

std::string centre(double x, double y)
{
    // z is fixed at 1; the fin box tests check only x and y, which read back ten times larger (12
    // becomes 120).
    return "<PointCenter>" + point3d({x, y, 1}) + "</PointCenter>";
}

} // namespace

TEST(S3dxText, ElementAccess)
{
    std::string_view content;
    // An open tag with attributes does not match the bare name, so the lookup fails.
    EXPECT_FALSE(findElement("<Length unit=\"cm\">12</Length>", "Length", 0, content));
    ASSERT_TRUE(findElement("<A><A>1</A>2</A>", "A", 0, content));
    // Content runs to the first closing tag, not the one that matches: "<A><A>1</A>2</A>" gives
    // "<A>1".
    EXPECT_EQ(content, "<A>1");
    size_t end = 0;
    ASSERT_TRUE(findElement("xx<B>7</B>yy", "B", 0, content, &end));
    // end is the index just past the closing tag: in "xx<B>7</B>yy" the '>' of </B> sits at index
    // 9, so end is 10.
    EXPECT_EQ(end, 10u);
    // The search starts at the given offset, so starting at 1 misses the tag at 0.
    EXPECT_FALSE(findElement("<B>7</B>", "B", 1, content));

    // Only a leading number is read and the rest ignored: "-1.5e2abc" gives -150, "1,5" stops at
    // the comma and gives 1, and "7e" drops the bare exponent and gives 7. Text with no digits
    // gives 0, while a missing element gives the default (-9 on the next lines).
    struct Case { const char* text; double value; } cases[] = {
        {"<N>  -1.5e2abc</N>", -150}, {"<N>+3.25</N>", 3.25}, {"<N>.5</N>", 0.5},
        {"<N>abc</N>", 0}, {"<N>1,5</N>", 1}, {"<N>7e</N>", 7}, {"<N></N>", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(elementNumber(c.text, "N", -9), c.value) << c.text;
    EXPECT_DOUBLE_EQ(elementNumber("<M>1</M>", "N", -9), -9);
    // Overflow becomes infinity and underflow 0; RefusedInput shows the reader refusing such an
    // infinite number.
    EXPECT_TRUE(std::isinf(leadingNumber("1e999")));
    EXPECT_EQ(leadingNumber("1e-999"), 0);

    // Spaces, tabs and CR LF around the text are trimmed; all-blank content gives an empty string,
    // as does a missing element.
    EXPECT_EQ(elementText("<Name> \t Fish \r\n</Name>", "Name"), "Fish");
    EXPECT_EQ(elementText("<Name>\r\n</Name>", "Name"), "");
    EXPECT_EQ(elementText("<Other>x</Other>", "Name"), "");
}

TEST(S3dxText, Latin1NamesBecomeUtf8)
{
    // With the Latin-1 flag set, each byte above 0x7F becomes a multi-byte UTF-8 sequence, 0x80
    // included.
    EXPECT_EQ(textToUtf8("Pe\xf1" "a", true), "Pe\xc3\xb1" "a");
    EXPECT_EQ(textToUtf8("\x80", true), "\xe2\x82\xac");
    // Without the flag, valid UTF-8 passes unchanged and invalid UTF-8 is read as Latin-1, as the
    // next line shows.
    EXPECT_EQ(textToUtf8("Pe\xc3\xb1" "a", false), "Pe\xc3\xb1" "a");   // already UTF-8
    EXPECT_EQ(textToUtf8("Pe\xf1" "a", false), "Pe\xc3\xb1" "a");      // not valid UTF-8
    // The encoding name matches in either case, since designText itself declares it in lower case.
    EXPECT_TRUE(declaresLatin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_FALSE(declaresLatin1("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    DesignParts p;
    p.name = "Tabla de Jos\xe9";
    S3dxInfo info;
    // designText declares iso-8859-1, so the byte in the name is converted on reading.
    read(designText(p), info);
    EXPECT_EQ(info.name, "Tabla de Jos\xc3\xa9");
}

TEST(S3dxCurves, PointsBezierAndProfiles)
{
    // Points inside Symmetry_center are skipped; only the two listed after it come back.
    std::string list = "<Symmetry_center>" + point3d({9, 9, 9}) + "</Symmetry_center>" + point3d({1, 2, 3})
                       + point3d({4, 5, 6});
    auto pts = parsePoint3dList(list);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_DOUBLE_EQ(pts[0].x, 1);
    EXPECT_DOUBLE_EQ(pts[1].z, 6);

    BezierCurve curve;
    std::string b = bezier({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    std::string_view content;
    ASSERT_TRUE(findElement(b, "Bezier3d", 0, content));
    EXPECT_TRUE(parseBezier3d(content, curve));
    auto samples = sampleBezier(curve, 40);
    // Two segments of 40 samples each, plus the shared end point: 2 * 40 + 1 = 81, the last equal
    // to the last control point.
    ASSERT_EQ(samples.size(), 81u);
    EXPECT_DOUBLE_EQ(samples.back().x, 2);

    std::string shortTangents = "<Control_points>" + point3d({0, 0, 0}) + point3d({1, 0, 0}) + point3d({2, 0, 0})
                                + "</Control_points><Tangents_1>" + point3d({0, 0, 0}) + point3d({1, 0, 0})
                                + "</Tangents_1><Tangents_2>" + point3d({0, 0, 0}) + point3d({1, 0, 0})
                                + point3d({2, 0, 0}) + "</Tangents_2>";
    // Tangents_1 has one point fewer than Control_points, so the curve is refused.
    EXPECT_FALSE(parseBezier3d(shortTangents, curve));

    // A cubic with handles pulls the middle of the segment.
    BezierCurve arc;
    // A segment's handles are tangents2 of its start and tangents1 of its end: at t = 0.5, x = (0
    // + 3 * 1 + 3 * 2 + 3) / 8 = 1.5 and z = (0 + 3 * 3 + 3 * 3 + 0) / 8 = 2.25.
    arc.controls = {{0, 0, 0}, {3, 0, 0}};
    arc.tangents1 = {{0, 0, 0}, {2, 0, 3}};
    arc.tangents2 = {{1, 0, 3}, {3, 0, 0}};
    auto mid = sampleBezier(arc, 2)[1];
    EXPECT_DOUBLE_EQ(mid.x, 1.5);
    EXPECT_DOUBLE_EQ(mid.z, 2.25);

    // Points sorted by x give 0 to 10, 1 to 15 and 2 to 20; with the flag false the value comes
    // from z.
    Profile p = buildProfile({{2, 7, 20}, {0, 5, 10}, {2, 8, 30}, {1, 6, 15}}, false);
    ASSERT_EQ(p.xs.size(), 3u);
    EXPECT_DOUBLE_EQ(p.values[2], 20);   // equal x: the first in point order stays
    // Outside the range the end values hold; inside, values interpolate linearly (0.5 lies halfway
    // between 10 and 15).
    EXPECT_DOUBLE_EQ(profileAt(p, -5), 10);
    EXPECT_DOUBLE_EQ(profileAt(p, 9), 20);
    EXPECT_DOUBLE_EQ(profileAt(p, 0.5), 12.5);
    // An empty profile answers 0.
    EXPECT_DOUBLE_EQ(profileAt(Profile{}, 3), 0);
    // With the flag true the value comes from y: halfway between 5 and 9 at x = 1 gives 7.
    EXPECT_DOUBLE_EQ(profileAt(buildProfile({{0, 5, 0}, {2, 9, 0}}, true), 1), 7);
}

TEST(S3dxRead, BoardKeysAndCounts)
{
    DesignParts p;
    p.before = "<Version>9</Version>";
    S3dxInfo info;
    // Text before the root tag and an extra Version element ahead of the board's own keys are
    // accepted.
    std::string text = "garbage before <Shape3d> " + designText(p);
    auto design = read(text, info);
    EXPECT_EQ(info.name, "Caja");
    // Length, width and thickness read ten times larger than in the file (100.0 becomes 1000),
    // while Volume 200.0 reads as 20.
    EXPECT_DOUBLE_EQ(info.length, 1000);
    EXPECT_DOUBLE_EQ(info.width, 400);
    EXPECT_DOUBLE_EQ(info.thickness, 50);
    EXPECT_DOUBLE_EQ(info.volume, 20);
    EXPECT_EQ(info.sections, 2);
    EXPECT_EQ(info.curveDefs, 0);
    // The two box sections have four control points each.
    EXPECT_EQ(design.controlCount, 4);
    // Four outline control points make three segments of 60 samples each, plus the end point.
    EXPECT_EQ(design.outline.size(), 1u + 3 * 60);
}

// 3-D layers repeat the names of the board's curves, and come first in real files.
TEST(S3dxRead, BoardElementsWinOverThoseOfLayers)
{
    DesignParts p;
    // The layer holds its own section at station 40, an outline ending at x = 10 and a Name; none
    // of them may replace the board's.
    p.before = element("Calque_0", "<Calque3D><Nom>Channel</Nom>" + boxSection(0, 40, 3, 1)
                                       + element("Otl", bezier({{0, 0, 0}, {0, 2, 0}, {10, 0, 0}}))
                                       + element("Name", "layer") + "</Calque3D>");
    S3dxInfo info;
    auto design = read(designText(p), info);
    EXPECT_EQ(info.name, "Caja");
    ASSERT_EQ(design.sections.size(), 2u);
    EXPECT_DOUBLE_EQ(design.sections[0].station, 0);
    EXPECT_DOUBLE_EQ(design.sections[1].station, 100);
    // The outline ends at x = 100, the board's Otl, not at the layer's 10.
    EXPECT_DOUBLE_EQ(design.outline.back().x, 100);

    // Only a layer holds a StrDeck: the board has none.
    DesignParts q;
    q.before = element("Calque_0", "<Calque3D>" + q.deck + "</Calque3D>");
    q.deck.clear();
    // A deck found only inside a layer counts as missing.
    EXPECT_EQ(readError(designText(q)), "El .s3dx no tiene cubierta (StrDeck).");
}

TEST(S3dxRead, FinBoxes)
{
    DesignParts p;
    // Side is Box_3 and Centre Box_1, yet Centre comes first in the result, so boxes follow their
    // index, not their place in the text.
    p.extra = box(3, "<Name>Side</Name><Length>15</Length><Width>3.2</Width><Height>1.55</Height>"
                     "<Even>1</Even><AngleOz>-0.0523599</AngleOz>" + centre(30, 5.2))
              + box(1, "<Name>Centre</Name><Even>1</Even>" + centre(12, 0.05))
              + box(5, "<Name>No centre</Name>") + box(32, "<Name>Beyond</Name>" + centre(1, 0))
              // Round elements (a leash cup 27 mm across) are no fin boxes.
              + box(6, "<Name>Leash 1</Name><Length>2.7</Length><Width>2.7</Width><Diameter>2.7</Diameter>"
                       + centre(5, 0))
              + box(7, "<Name>Squat</Name><Length>5.9</Length><Width>3</Width>" + centre(8, 0));
    S3dxInfo info;
    read(designText(p), info);
    ASSERT_EQ(info.boxes.size(), 3u);
    const FinBox& c = info.boxes[0];
    EXPECT_EQ(c.name, "Centre");
    // Centre gives no sizes, so length, width, depth and radius come from defaults; the radius is
    // half the width.
    EXPECT_DOUBLE_EQ(c.x, 120);
    EXPECT_DOUBLE_EQ(c.y, 0.5);
    EXPECT_DOUBLE_EQ(c.length, 117);
    EXPECT_DOUBLE_EQ(c.width, 15.5);
    EXPECT_DOUBLE_EQ(c.depth, 25.5);
    EXPECT_DOUBLE_EQ(c.radius, 7.75);
    // Side has Even set and lies 5.2 off the centre line, so it becomes a mirrored pair at y = 52
    // and -52, named with R and L.
    EXPECT_EQ(info.boxes[1].name, "Side R");
    EXPECT_DOUBLE_EQ(info.boxes[1].y, 52);
    EXPECT_EQ(info.boxes[2].name, "Side L");
    EXPECT_DOUBLE_EQ(info.boxes[2].y, -52);
    // AngleOz -0.0523599 rad is -3 degrees; the left box reports 3.
    EXPECT_NEAR(info.boxes[2].toe, 3.0, 1e-5);
    EXPECT_DOUBLE_EQ(info.boxes[2].length, 150);
    // Width 3.2 reads as 32, and the radius is half of that.
    EXPECT_DOUBLE_EQ(info.boxes[2].radius, 16);
}

// Fin systems name the tail end of the box and the point the fins aim at.
TEST(S3dxRead, FinSystems)
{
    DesignParts p;
    p.extra = element("Nb_of_fins_systems", "3")
              + element("Fin_System_0", "<Box><Name>Fin_center</Name><Ref. point>" + point3d({5, 0, 3})
                                            + "</Ref. point><Length>14.90</Length><Width>3.10</Width>"
                                              "<Height>1.60</Height><Even>0</Even><PtConvergence>250</PtConvergence></Box>")
              + element("Fin_System_1", "<Box><Name>Fin_sides</Name><Ref. point>" + point3d({23, 14.5, 2})
                                            + "</Ref. point><Length>14.90</Length><Even>1</Even>"
                                              "<PtConvergence>250</PtConvergence></Box>")
              + element("Fin_System_2", "<Box><Name>Plug</Name><Ref. point>" + point3d({3, 0, 7})
                                            + "</Ref. point><Length>2.7</Length><Width>2.7</Width></Box>");
    S3dxInfo info;
    read(designText(p), info);
    ASSERT_EQ(info.boxes.size(), 3u);
    EXPECT_EQ(info.boxes[0].name, "Fin_center");
    // The centre lies half a length (149 / 2 = 74.5) ahead of the reference point at 50.
    EXPECT_DOUBLE_EQ(info.boxes[0].x, 50 + 74.5);
    EXPECT_DOUBLE_EQ(info.boxes[0].y, 0);
    EXPECT_DOUBLE_EQ(info.boxes[0].toe, 0);
    EXPECT_DOUBLE_EQ(info.boxes[0].depth, 16);
    double toe = std::atan(14.5 / 250);
    EXPECT_EQ(info.boxes[1].name, "Fin_sides R");
    EXPECT_NEAR(info.boxes[1].toe, toe * 180 / 3.141592653589793, 1e-9);
    // The centre is half a length from the reference point along the aimed direction, so x grows
    // by 74.5 cos(toe) and y shrinks towards the centre line by 74.5 sin(toe).
    EXPECT_NEAR(info.boxes[1].x, 230 + 74.5 * std::cos(toe), 1e-9);
    EXPECT_NEAR(info.boxes[1].y, 145 - 74.5 * std::sin(toe), 1e-9);
    // The Plug, round at 2.7 by 2.7, is dropped; the three boxes are the centre and the two
    // mirrored sides.
    EXPECT_NEAR(info.boxes[2].y, -info.boxes[1].y, 1e-9);

    // With boxes present, fin systems are not read a second time.
    p.extra += box(0, "<Name>B</Name>" + centre(10, 0));
    S3dxInfo both;
    read(designText(p), both);
    // Once any Box element is present, the fin systems add nothing.
    ASSERT_EQ(both.boxes.size(), 1u);
    EXPECT_EQ(both.boxes[0].name, "B");
}

TEST(S3dxRead, SectionTests)
{
    auto section = [](int n, const std::vector<Vec3>& pts) { return element("Couples_" + std::to_string(n), bezier(pts)); };
    DesignParts p;
    // Sections 2 to 5 each fail one check named in the comments beside them; section 6 repeats
    // station 100 and Couples_64, a valid box section, is not read at all.
    p.sections = boxSection(0, 0) + boxSection(1, 100)
                 + section(2, {{50, 0, 0}, {50, 20, 0}, {50, 20, 5}, {50, 0.06, 5}})      // end off the centre line
                 + section(3, {{60, 0, 0}, {60, 20, 0}, {60, 20, 0.01}, {60, 0, 0.015}})  // no height
                 + section(4, {{70, 0, 0}, {70, 0, 5}})                                   // two points
                 + section(5, {{80, 0, 0}, {80, -1, 2}, {80, 0, 5}})                      // no width
                 + section(6, {{100.0000005, 0, 0}, {100.0000005, 10, 0}, {100.0000005, 20, 5}, {100.0000005, 0, 5}})
                 + boxSection(64, 30);
    S3dxInfo info;
    auto design = read(designText(p), info);
    ASSERT_EQ(design.sections.size(), 2u);
    EXPECT_DOUBLE_EQ(design.sections[1].station, 100);
    // The first section at 100 gives 1 here where section 6, with half its y at that point, would
    // give 0.5.
    EXPECT_DOUBLE_EQ(design.sections[1].controls[1].y, 1);   // the first of the two at 100 stays

    // 8 points at the lowest station decide the count.
    DesignParts q;
    // The lowest station holds eight control points, so the count becomes 8 and both four-point
    // sections are dropped.
    q.sections = boxSection(0, 10) + boxSection(1, 90)
                 + section(5, {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {0, 20, 1}, {0, 20, 4}, {0, 10, 5}, {0, 5, 5}, {0, 0, 5}});
    auto eight = read(designText(q), info);
    ASSERT_EQ(eight.sections.size(), 1u);
    EXPECT_EQ(eight.controlCount, 8);
    // info.sections counts the sections kept, not those in the file.
    EXPECT_EQ(info.sections, 1);
}

TEST(S3dxRead, GuideCurves)
{
    auto guide = [](const std::string& name, int top, const std::string& np) {
        // Each guide is a BezierDef whose Top flag picks the top or the side, and whose NpCouple,
        // when present, is the control point it moves.
        return element(name, "<BezierDef><Top>" + std::to_string(top) + "</Top>" + np
                                 + bezier({{0, 22, 1}, {100, 22, 1}}) + "</BezierDef>");
    };
    DesignParts p;
    // Of the five guide elements, only one top guide and one side guide are kept.
    p.extra = element("nbcdTop", "3") + guide("curveDefTop0", 1, "<NpCouple>0</NpCouple>")
              + guide("curveDefTop1", 1, "<NpCouple>2.9</NpCouple>") + guide("curveDefTop3", 1, "<NpCouple>3</NpCouple>")
              + guide("curveDefSide1", 0, "") + guide("curveDefSide2", 0, "<NpCouple>1</NpCouple>");
    S3dxInfo info;
    auto design = read(designText(p), info);
    ASSERT_EQ(design.guides.size(), 2u);
    EXPECT_TRUE(design.guides[0].top);
    EXPECT_EQ(design.guides[0].index, 2);
    // A top guide's profile takes y (22), a side guide's takes z (1).
    EXPECT_DOUBLE_EQ(profileAt(design.guides[0].profile, 50), 22);
    EXPECT_FALSE(design.guides[1].top);
    EXPECT_EQ(design.guides[1].index, 1);
    EXPECT_DOUBLE_EQ(profileAt(design.guides[1].profile, 50), 1);
    EXPECT_EQ(info.curveDefs, 2);

    // The guide moves its control point: the rail top now lies at z = 1 cm.
    auto sec = sectionAt(design, 50);
    // With 40 samples per segment, sample 40 is control point 1 and sample 80 control point 2: the
    // side guide (index 1) set point 1 to z = 1 and the top guide (index 2) set point 2 to y = 22.
    EXPECT_DOUBLE_EQ(sec[40].y, 20);
    EXPECT_DOUBLE_EQ(sec[40].z, 1);
    EXPECT_DOUBLE_EQ(sec[80].y, 22);
    EXPECT_DOUBLE_EQ(sec[80].z, 5);
}

// Files built to make the reader quadratic: deep nesting with closing tags
// that match nothing, and guide curves that are never closed. The result is
// what the plain substring rules give; the reader must get there in one pass.
TEST(S3dxRead, NestedAndUnclosedTagsKeepTheirMeaning)
{
    auto guide = [](const std::string& name, const std::string& np) {
        return element(name, "<BezierDef><Top>1</Top>" + np + bezier({{0, 22, 1}, {100, 22, 1}}) + "</BezierDef>");
    };
    std::string deep;
    for (int k = 0; k < 20000; ++k)
        deep += "<n" + std::to_string(k % 7) + " a='1'></x" + std::to_string(k) + "></n9 b>";
    std::string unclosed;
    for (int k = 0; k < 20000; ++k)
        unclosed += "<curveDefTop" + std::to_string(k) + ">";
    // Layers whose open tag carries attributes never end (the closing tag is
    // looked up with them); a plain layer hides the guide curve inside it.
    std::string layers;
    for (int k = 0; k < 20000; ++k)
        layers += "<Calque1 v='2'></Calque1>";
    layers += "<Calque2>" + guide("curveDefTop9", "<NpCouple>1</NpCouple>") + "</Calque2>";
    DesignParts p;
    // The nest is one element of the board; the board's own elements after it
    // are still found, and so is the one closed guide curve after the unclosed ones.
    p.before = "<Capa>" + deep + "</Capa>" + layers;
    // Of the 20001 guide elements only the last is closed.
    p.extra = unclosed + guide("curveDefTop1", "<NpCouple>1</NpCouple>");
    S3dxInfo info;
    auto design = read(designText(p), info);
    // Only one guide is counted and kept, the closed curveDefTop1; the one hidden in the layer
    // does not count.
    EXPECT_EQ(info.curveDefs, 1);
    ASSERT_EQ(design.guides.size(), 1u);
    EXPECT_EQ(design.guides[0].index, 1);
    EXPECT_EQ(info.name, "Caja");

    // The index of the board's own elements sees through the nest: a closing
    // tag pops back to its own open tag, one with a blank matches nothing.
    const std::string text = "<Board><A x='1'><B><C></B></A y><D></D></A><E></E></Board>";
    BoardText board = indexBoard(text);
    std::vector<std::string> own;
    for (const auto& [tag, at] : board.own)
        own.emplace_back(tag);
    // Only A and E are the board's own: </B> closes B inside A, </A y> has a blank and closes
    // nothing, D lies inside A, and </A> then ends A. The key keeps the attribute text.
    EXPECT_EQ(own, (std::vector<std::string>{"A x='1'", "E"}));
}

TEST(S3dxRead, RefusedInput)
{
    DesignParts noOtl, noBot, noDeck, noSections, badOtl;
    noOtl.otl.clear();
    noBot.bottom.clear();
    noDeck.deck.clear();
    // A half width of 0.01 fails the width check, so no section is left.
    noSections.sections = boxSection(0, 0, 0.01);
    // Tangents_1 holds two points against three control points, so the outline is refused, with
    // the same message as a missing one.
    badOtl.otl = element("Otl", "<Bezier3d><Control_points>" + pointList({{0, 0, 0}, {0, 20, 0}, {100, 0, 0}})
                                    + "</Control_points><Tangents_1>" + pointList({{0, 0, 0}, {0, 20, 0}})
                                    + "</Tangents_1><Tangents_2>" + pointList({{0, 0, 0}, {0, 20, 0}, {100, 0, 0}})
                                    + "</Tangents_2></Bezier3d>");
    std::string full = designText();
    DesignParts infinite, huge, tooMany;
    infinite.bottom = element("StrBot", bezier({{0, 0, 0}, {100, 0, 7}}));
    // Replaces the z of the last bottom point with a value that overflows to infinity.
    infinite.bottom.replace(infinite.bottom.find("7.000000"), 8, "1e999");
    huge.otl = element("Otl", bezier({{0, 0, 0}, {0, 20, 0}, {5000, 20, 0}, {5000, 0, 0}}));
    std::vector<Vec3> many;
    // 1001 control points, one over the limit of 1000.
    for (int i = 0; i <= 1000; ++i)
        many.push_back({i * 0.1, 10, 0});
    tooMany.otl = element("Otl", bezier(many));
    DesignParts badVolume;
    // This Volume comes before the board's own, so it is the one read, and it overflows.
    badVolume.before = element("Volume", "9e999");

    struct Case { std::string text; std::string message; } cases[] = {
        {"<Shape3d_design><Name>x</Name></Shape3d_design>", "No es un diseño de Shape3d (.s3dx): tabla.s3dx"},
        {"", "No es un diseño de Shape3d (.s3dx): tabla.s3dx"},
        {designText(noOtl), "El .s3dx no tiene contorno (Otl)."},
        {designText(badOtl), "El .s3dx no tiene contorno (Otl)."},
        {designText(noBot), "El .s3dx no tiene rocker (StrBot)."},
        {designText(noDeck), "El .s3dx no tiene cubierta (StrDeck)."},
        {designText(noSections), "El .s3dx no tiene cortes transversales completos."},
        {full.substr(0, full.find("<Couples_0>") + 200), "El .s3dx no tiene cortes transversales completos."},
        {full.substr(0, full.find("<StrDeck>") + 300), "El .s3dx no tiene cubierta (StrDeck)."},
        {designText(infinite), "El .s3dx tiene un número no válido en StrBot."},
        {designText(badVolume), "El .s3dx tiene un número no válido en Volume."},
        {designText(huge), "El .s3dx describe una tabla fuera de escala (5000 x 40 cm)."},
        {designText(tooMany), "El .s3dx tiene demasiados puntos de control en Otl (más de 1000)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.text), c.message) << c.text.substr(0, 80);

    S3dxInfo info;
    try {
        // A missing path throws with the path in the message; FAIL marks a read that did not
        // throw.
        readS3dxFile("/no/such/dir/tabla.s3dx", info);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No se puede abrir: /no/such/dir/tabla.s3dx");
    }
    std::string dir = std::filesystem::temp_directory_path().string();
    // A directory cannot be read as a file and throws too.
    EXPECT_THROW(readS3dxFile(dir, info), std::runtime_error);
}

TEST(S3dxSurface, BlockHeights)
{
    S3dxInfo info;
    auto design = read(designText(), info);
    auto table = buildSurfaceTable(design);
    // Stations spaced dx apart cover the 100 length with at most one to spare: (stations - 1) * dx
    // reaches 100 while (stations - 2) * dx does not pass it.
    EXPECT_GE((table->stations - 1) * table->dx, 100 - 1e-9);
    EXPECT_LE((table->stations - 2) * table->dx, 100);
    EXPECT_DOUBLE_EQ(table->halfWidth[0], 20);
    SurfaceFn f = surfaceFunction(table);
    // The function takes ten times the file's units: the 5 deck reads 50, and x = 500 is
    // mid-length. Points before the nose or past the tail, such as x = -300 and 2000, keep the
    // heights of the nearest station.
    struct Case { double x, y; bool top; double z; } cases[] = {
        {500, 0, true, 50}, {500, 0, false, 0}, {500, 150, true, 50}, {500, -150, true, 50},
        {-300, 100, true, 50}, {2000, 100, false, 0}, {500, 190, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(f(c.x, c.y, c.top), c.z, 1e-4) << c.x << " " << c.y;
    // Beyond the half width the height of the widest point stays.
    EXPECT_NEAR(f(500, 900, false), f(500, 200, false), 1e-4);
    // Heights mirror about the centre line.
    EXPECT_DOUBLE_EQ(f(321, 77, true), f(321, -77, true));
    // NaN coordinates still give a finite height.
    EXPECT_TRUE(std::isfinite(f(std::nan(""), std::nan(""), true)));

    auto w = sampleWeights(160);
    EXPECT_DOUBLE_EQ(w[0], 0);
    EXPECT_DOUBLE_EQ(w[159], 1);
    // The weights are not evenly spaced: a straight ramp would give 158 / 159, about 0.9937, here.
    EXPECT_NEAR(w[158], 0.99996, 1e-5);
}

// Between two sections the shape is the blend of both, scaled to the outline.
TEST(S3dxSurface, BlendBetweenSections)
{
    DesignParts p;
    // The sections at 20 and 80 differ only in the rail bottom, which rises from 0 to 2.
    p.sections = element("Couples_0", bezier({{20, 0, 0}, {20, 20, 0}, {20, 20, 5}, {20, 0, 5}}))
                 + element("Couples_1", bezier({{80, 0, 0}, {80, 20, 2}, {80, 20, 5}, {80, 0, 5}}));
    S3dxInfo info;
    auto design = read(designText(p), info);
    auto table = buildSurfaceTable(design);
    // Rail bottom at y = 20 cm rises from 0 (station 20) to 2 cm (station 80).
    auto railBottom = [&](double xcm) { return sectionAt(design, xcm)[40].z; };
    // Before the first section and after the last, the nearest section holds; at 50, halfway, the
    // value is 1.
    EXPECT_DOUBLE_EQ(railBottom(10), 0);
    EXPECT_DOUBLE_EQ(railBottom(50), 1);
    EXPECT_DOUBLE_EQ(railBottom(95), 2);
    // Halfway across at station 50: the bottom line runs from 0 to 1 cm.
    EXPECT_NEAR(surfaceHeight(*table, 500, 100, false), 5, 0.05);
    EXPECT_NEAR(surfaceHeight(*table, 500, 0, false), 0, 1e-6);
}
