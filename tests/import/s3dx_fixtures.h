// Small hand-made design files for the design import tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "geometry/records.h"
#include "support/temp_dir.h"

namespace cvl::test {

inline std::string point3d(const Vec3& p)
{
    char text[160];
    std::snprintf(text, sizeof text, "<Point3d>\r\n<x>%.6f</x><y>%.6f</y><z>%.6f</z><u>-1</u></Point3d>\r\n",
                  p.x, p.y, p.z);
    return text;
}

inline std::string pointList(const std::vector<Vec3>& points)
{
    std::string s = "<Symmetry_center>" + point3d({0, 0, 0}) + "</Symmetry_center>";
    for (const Vec3& p : points)
        s += point3d(p);
    return s;
}

// Handles on the control points: straight segments.
inline std::string bezier(const std::vector<Vec3>& controls, const std::string& name = "curve")
{
    return "<Bezier3d><Name>" + name + "</Name><Degree>3</Degree><Control_points>" + pointList(controls)
           + "</Control_points><Tangents_1>" + pointList(controls) + "</Tangents_1><Tangents_2>"
           + pointList(controls) + "</Tangents_2></Bezier3d>";
}

inline std::string element(const std::string& name, const std::string& content)
{
    return "<" + name + ">" + content + "</" + name + ">\r\n";
}

// A box section at station x: bottom centre, rail bottom, rail top, deck centre.
inline std::string boxSection(int number, double x, double halfWidth = 20, double height = 5)
{
    return element("Couples_" + std::to_string(number),
                   bezier({{x, 0, 0}, {x, halfWidth, 0}, {x, halfWidth, height}, {x, 0, height}}));
}

// A flat section whose rail comes to an edge 1 cm out at half height.
inline std::string railSection(int number, double x)
{
    return element("Couples_" + std::to_string(number),
                   bezier({{x, 0, 0}, {x, 19, 0}, {x, 20, 2.5}, {x, 19, 5}, {x, 0, 5}}));
}

struct DesignParts {
    std::string name = "Caja";
    std::string otl = element("Otl", bezier({{0, 0, 0}, {0, 20, 0}, {100, 20, 0}, {100, 0, 0}}));
    std::string bottom = element("StrBot", bezier({{0, 0, 0}, {100, 0, 0}}));
    std::string deck = element("StrDeck", bezier({{0, 0, 5}, {100, 0, 5}}));
    std::string sections = boxSection(0, 0) + boxSection(1, 100);
    std::string extra;
    std::string before;   // inside the board, before everything else
};

// A 100 x 40 x 5 cm block: 20 litres.
inline std::string designText(const DesignParts& p = {})
{
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Shape3d_design>\r\n<Board>\r\n" + p.before
           + element("Name", p.name) + element("Length", "100.0") + element("Width", "40.0")
           + element("Thickness", "5.0") + element("Volume", "200.0") + p.otl + p.bottom + p.deck
           + element("Number_of_slices", "2") + p.sections + p.extra + "</Board>\r\n</Shape3d_design>\r\n";
}

inline std::string writeIn(const TempDir& dir, const std::string& name, const std::string& text)
{
    writeFile(dir.file(name), text);
    return dir.file(name);
}

} // namespace cvl::test
