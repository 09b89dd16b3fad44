// Reading steps of a design file: board keys, fin boxes, outline, rocker,
// deck, cross-sections and guide curves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "geometry/file_read.h"
#include "import/board_limits.h"
#include "import/s3dx_read.h"

namespace cvl {

namespace {

constexpr double kPi = 3.141592653589793;

// Every read error leaves through here as std::runtime_error.
[[noreturn]] void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

void requireFinite(double v, const std::string& where)
{
    if (!std::isfinite(v))
        fail("El .s3dx tiene un número no válido en " + where + ".");
}

// Blank means space, tab, CR or LF; an all-blank input gives an empty string.
std::string trimmed(std::string_view s)
{
    size_t a = 0, b = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return std::string(s.substr(a, b - a));
}

// A missing element reads as 0 rather than failing; a non-finite value fails, naming the element.
double boardNumber(const BoardText& board, std::string_view name)
{
    std::string_view content;
    double v = findBoardElement(board, name, content) ? leadingNumber(content) : 0.0;
    requireFinite(v, std::string(name));
    return v;
}

// Absurd curves would make the table, the outline or the mesh unbounded.
void checkCurve(const BezierCurve& curve, const std::string& where)
{
    // Caps the control count. Every coordinate of all three lists must then be finite and within
    // kS3dxMaxCoordinate.
    if (curve.controls.size() > kS3dxMaxCurvePoints)
        fail("El .s3dx tiene demasiados puntos de control en " + where + " (más de "
             + std::to_string(kS3dxMaxCurvePoints) + ").");
    for (const auto* list : {&curve.controls, &curve.tangents1, &curve.tangents2}) {
        for (const Vec3& p : *list) {
            for (double v : {p.x, p.y, p.z}) {
                requireFinite(v, where);
                if (std::abs(v) > kS3dxMaxCoordinate)
                    fail("El .s3dx tiene coordenadas fuera de escala en " + where + ".");
            }
        }
    }
}

// Returns false when the element, its Bezier3d child or a valid parse is missing. A curve that
// parses but breaks the limits throws instead.
bool readCurveElement(const BoardText& board, std::string_view name, BezierCurve& curve)
{
    std::string_view element, bezier;
    if (!findBoardElement(board, name, element) || !findElement(element, "Bezier3d", 0, bezier))
        return false;
    if (!parseBezier3d(bezier, curve))
        return false;
    checkCurve(curve, std::string(name));
    return true;
}

// Box fields shared by both ways a design stores its fin boxes.
FinBox boxFields(std::string_view box, const std::string& where, bool latin1)
{
    FinBox fin;
    fin.name = textToUtf8(elementText(box, "Name"), latin1);
    // File values are multiplied by 10 into mm; missing ones take the given defaults.
    fin.length = elementNumber(box, "Length", 11.7) * 10;
    fin.width = elementNumber(box, "Width", 1.55) * 10;
    fin.depth = elementNumber(box, "Height", 2.55) * 10;
    fin.radius = fin.width / 2;
    // AngleOz is converted from radians, and its magnitude is used, so the toe is never negative.
    fin.toe = std::abs(elementNumber(box, "AngleOz", 0)) * 180 / kPi;
    for (double v : {fin.length, fin.width, fin.depth, fin.toe})
        requireFinite(v, where);
    return fin;
}

// A fin box is a slot, twice as long as wide at the least; the round
// elements a design also keeps among its boxes (leash cups, plugs) are as
// wide as they are long.
constexpr double kBoxLengthPerWidth = 2;

// Example: a 15.5 mm wide box needs at least 31 mm of length, so a round 20 x 20 element fails.
bool boxShaped(const FinBox& fin)
{
    return fin.length >= kBoxLengthPerWidth * fin.width;
}

void appendBox(std::vector<FinBox>& boxes, FinBox fin, std::string_view box)
{
    // An Even flag above 0.5 on a box more than 1 mm off the centre line makes a mirrored pair, R
    // at +|y| and L at -|y|. Otherwise the box is kept once, as read.
    if (elementNumber(box, "Even", 0) > 0.5 && std::abs(fin.y) > 1) {
        FinBox right = fin, left = fin;
        right.name += " R";
        right.y = std::abs(fin.y);
        left.name += " L";
        left.y = -std::abs(fin.y);
        boxes.push_back(right);
        boxes.push_back(left);
    } else {
        boxes.push_back(fin);
    }
}

// Reads the first Point3d inside the first element of that name; returns false when either is
// missing.
bool pointIn(std::string_view text, std::string_view element, Vec3& p)
{
    std::string_view outer, point;
    if (!findElement(text, element, 0, outer) || !findElement(outer, "Point3d", 0, point))
        return false;
    p = {elementNumber(point, "x", 0), elementNumber(point, "y", 0), elementNumber(point, "z", 0)};
    return true;
}

void readBoxes(const BoardText& board, bool latin1, std::vector<FinBox>& boxes)
{
    bool anyBoxElement = false;
    // A gap in the Box_ numbering is skipped, not treated as the end.
    for (int i = 0; i < 32; ++i) {
        std::string name = "Box_" + std::to_string(i);
        std::string_view box;
        if (!findBoardElement(board, name, box))
            continue;
        // Set before the centre and shape checks, so a design with only unusable Box_ elements
        // still skips the fin systems below.
        anyBoxElement = true;
        Vec3 centre;
        if (!pointIn(box, "PointCenter", centre))
            continue;
        FinBox fin = boxFields(box, name, latin1);
        if (!boxShaped(fin))
            continue;
        fin.x = centre.x * 10;
        fin.y = centre.y * 10;
        requireFinite(fin.x, name);
        requireFinite(fin.y, name);
        appendBox(boxes, fin, box);
    }
    if (anyBoxElement)
        return;
    // Fin systems give the reference point at the tail end of the box and
    // the toe through the point where the fins converge.
    for (int i = 0; i < 32; ++i) {
        std::string name = "Fin_System_" + std::to_string(i);
        std::string_view box;
        if (!findBoardElement(board, name, box))
            continue;
        FinBox fin = boxFields(box, name, latin1);
        if (!boxShaped(fin))
            continue;
        Vec3 centre, ref;
        if (pointIn(box, "PointCenter", centre)) {
            fin.x = centre.x * 10;
            fin.y = centre.y * 10;
        } else if (pointIn(box, "Ref. point", ref)) {
            // Convergence sets the toe only when the box has no AngleOz element at all. Example:
            // ref.y = 5 and PtConvergence = 50 give atan(0.1), about 5.71 degrees.
            double converge = elementNumber(box, "PtConvergence", 0);
            std::string_view angle;
            if (!findElement(box, "AngleOz", 0, angle) && converge > 0 && std::isfinite(converge))
                fin.toe = std::atan(std::abs(ref.y) / converge) * 180 / kPi;
            double t = fin.toe * kPi / 180;
            double side = ref.y > 0 ? 1.0 : ref.y < 0 ? -1.0 : 0.0;
            // Moves half a box length from the reference point along the toe, toward +x and toward
            // the centre line on ref.y's side. With toe 0 and a 117 mm box, that is 58.5 mm along
            // x.
            fin.x = ref.x * 10 + fin.length / 2 * std::cos(t);
            fin.y = ref.y * 10 - side * fin.length / 2 * std::sin(t);
        } else {
            continue;
        }
        requireFinite(fin.x, name);
        requireFinite(fin.y, name);
        requireFinite(fin.toe, name);
        appendBox(boxes, fin, box);
    }
}

void readSections(const BoardText& board, S3dxDesign& design)
{
    for (int j = 0; j < 64; ++j) {
        BezierCurve curve;
        std::string name = "Couples_" + std::to_string(j);
        if (!readCurveElement(board, name, curve))
            continue;
        const auto& c = curve.controls;
        // A section needs three controls, and it must start and end on the centre line (|y| at
        // most 0.05).
        if (c.size() < 3 || std::abs(c.front().y) > 0.05 || std::abs(c.back().y) > 0.05)
            continue;
        double maxY = 0;
        for (const Vec3& p : c)
            maxY = std::max(maxY, p.y);
        double z0 = c.front().z;
        double zRange = c.back().z - z0;
        // Rejecting a tiny maxY or zRange keeps the normalisation below from dividing by near
        // zero.
        if (maxY < 0.05 || zRange < 0.02)
            continue;
        CrossSection section;
        section.station = c.front().x;
        for (const Vec3& p : curve.controls)
            section.controls.push_back(normalizeSectionPoint(p, maxY, z0, zRange));
        for (const Vec3& p : curve.tangents1)
            section.tangents1.push_back(normalizeSectionPoint(p, maxY, z0, zRange));
        for (const Vec3& p : curve.tangents2)
            section.tangents2.push_back(normalizeSectionPoint(p, maxY, z0, zRange));
        // On a repeated station, the first section read is kept.
        if (!hasStation(design.sections, section))
            design.sections.push_back(std::move(section));
    }
    if (design.sections.empty())
        fail("El .s3dx no tiene cortes transversales completos.");
    std::stable_sort(design.sections.begin(), design.sections.end(),
                     [](const CrossSection& a, const CrossSection& b) { return a.station < b.station; });
    // After sorting, the smallest station sets the control count, and sections with any other
    // count are dropped.
    size_t count = design.sections.front().controls.size();
    if (!sameControlCount(design.sections, count)) {
        std::vector<CrossSection> kept;
        for (auto& s : design.sections)
            if (s.controls.size() == count)
                kept.push_back(std::move(s));
        design.sections = std::move(kept);
    }
    design.controlCount = int(count);
}

void readGuides(const BoardText& board, S3dxDesign& design)
{
    std::string_view text = board.text;
    // Scans the raw text for each curveDef opening, not the board index.
    const ClosingTags closes = closingTags(text, "</curveDef");
    size_t pos = 0;
    while (true) {
        size_t g = text.find("<curveDef", pos);
        if (g == std::string_view::npos)
            break;
        size_t gt = text.find('>', g);
        // The name is everything between '<' and '>', attributes included.
        std::string_view name = text.substr(g + 1, gt == std::string_view::npos ? std::string_view::npos : gt - g - 1);
        std::string_view content;
        size_t end = 0;
        // A tag inside a layer, or with no matching close, is skipped by resuming after its '>'. A
        // tag with no '>' ends the scan.
        if (inLayer(board, g) || gt == std::string_view::npos || !elementAt(text, closes, name, g, content, end)) {
            if (gt == std::string_view::npos)
                break;
            pos = gt;
            continue;
        }
        pos = end;
        bool top = elementNumber(content, "Top", 0) > 0.5;
        // A missing NpCouple reads as -1 and is rejected below.
        double index = std::trunc(elementNumber(content, "NpCouple", -1));
        // Only interior controls, 1 to controlCount - 2, can be guided; NaN also fails this test.
        if (!(index >= 1 && index <= design.controlCount - 2))
            continue;
        std::string_view bezier;
        BezierCurve curve;
        if (!findElement(content, "Bezier3d", 0, bezier) || !parseBezier3d(bezier, curve))
            continue;
        checkCurve(curve, std::string(name));
        GuideCurve guide;
        guide.top = top;
        guide.index = int(index);
        guide.profile = buildProfile(sampleBezier(curve, 60), top);
        // Interpolation needs at least two distinct x.
        if (guide.profile.xs.size() >= 2)
            design.guides.push_back(std::move(guide));
    }
}

} // namespace

S3dxDesign readS3dxText(std::string_view fileText, const std::string& path, S3dxInfo& info)
{
    // Text before <Board> is read only for its encoding declaration.
    size_t at = fileText.find("<Board>");
    if (at == std::string_view::npos)
        fail("No es un diseño de Shape3d (.s3dx): " + path);
    bool latin1 = declaresLatin1(fileText.substr(0, at));
    BoardText board = indexBoard(fileText.substr(at));

    std::string_view nameContent;
    if (findBoardElement(board, "Name", nameContent))
        info.name = textToUtf8(trimmed(nameContent), latin1);
    // Lengths in cm become mm; volume is divided by 10 for the litres S3dxInfo holds.
    info.length = boardNumber(board, "Length") * 10;
    info.width = boardNumber(board, "Width") * 10;
    info.thickness = boardNumber(board, "Thickness") * 10;
    info.volume = boardNumber(board, "Volume") / 10;

    readBoxes(board, latin1, info.boxes);

    BezierCurve otl, bottom, deck;
    if (!readCurveElement(board, "Otl", otl))
        fail("El .s3dx no tiene contorno (Otl).");
    if (!readCurveElement(board, "StrBot", bottom))
        fail("El .s3dx no tiene rocker (StrBot).");
    if (!readCurveElement(board, "StrDeck", deck))
        fail("El .s3dx no tiene cubierta (StrDeck).");

    S3dxDesign design;
    design.outline = sampleBezier(otl, 60);
    // Rocker and deck both take z, since top is false.
    design.rocker = buildProfile(sampleBezier(bottom, 60), false);
    design.deck = buildProfile(sampleBezier(deck, 60), false);

    // y1 is the largest |y| of the half outline, that is, half the width.
    double x0 = 1e300, x1 = -1e300, y1 = 0;
    for (const Vec3& p : design.outline) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, std::abs(p.y));
    }
    // Centimetres here, millimetres in the limits.
    if (10 * (x1 - x0) > kMaxBoardLength || 20 * y1 > kMaxBoardWidth) {
        // Printed in cm: a span of 250 and a y1 of 28 read as 250 x 56 cm.
        char text[160];
        std::snprintf(text, sizeof text, "El .s3dx describe una tabla fuera de escala (%.0f x %.0f cm).",
                      x1 - x0, 2 * y1);
        fail(text);
    }

    // Sections come first, because readGuides checks indices against the control count they set.
    readSections(board, design);
    info.sections = int(design.sections.size());
    readGuides(board, design);
    info.curveDefs = int(design.guides.size());
    return design;
}

S3dxDesign readS3dxFile(const std::string& path, S3dxInfo& info)
{
    std::string text;
    // Reads at most kS3dxMaxFileBytes; every outcome but Ok throws.
    switch (readRegularFile(path, kS3dxMaxFileBytes, text)) {
    case FileRead::Ok:
        return readS3dxText(text, path, info);
    case FileRead::TooLarge:
        fail("El .s3dx es demasiado grande para ser un diseño (más de 64 MB): " + path);
    case FileRead::NotRegular:
        fail("No se puede abrir: " + path + " (no es un archivo normal)");
    case FileRead::CannotOpen:
        // CannotOpen falls through to the plain message below.
        break;
    }
    fail("No se puede abrir: " + path);
}

} // namespace cvl
