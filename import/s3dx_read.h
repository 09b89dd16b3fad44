// Reading a Shape3d design: plain substring access to the text, the board's
// own elements, Bezier curves and the curves sampled as profiles along x.
// Internal to the design import; lengths are centimetres as in the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/records.h"
#include "import/s3dx.h"

namespace cvl {

// Beyond these a file is refused with a message instead of being worked on.
inline constexpr size_t kS3dxMaxFileBytes = size_t(64) << 20;
inline constexpr size_t kS3dxMaxCurvePoints = 1000;
inline constexpr double kS3dxMaxCoordinate = 1e5;     // cm

struct BezierCurve {
    std::string name;
    std::vector<Vec3> controls;
    std::vector<Vec3> tangents1;   // incoming handles, absolute
    std::vector<Vec3> tangents2;   // outgoing handles, absolute
};

struct Profile {
    std::vector<double> xs;        // strictly increasing
    std::vector<double> values;
};

struct CrossSection {
    double station = 0;
    std::vector<Vec3> controls, tangents1, tangents2;   // normalised to the unit box
};

struct GuideCurve {
    bool top = false;              // plan view drives y, side view drives z
    int index = 0;
    Profile profile;
};

// Everything the surface is built from.
struct S3dxDesign {
    std::vector<Vec3> outline;     // half outline, y >= 0 side
    Profile rocker;
    Profile deck;
    std::vector<CrossSection> sections;   // by station
    int controlCount = 0;
    std::vector<GuideCurve> guides;
};

// The board element's text with an index of its own (direct child) elements,
// so that elements of the same name inside 3-D layers are not taken for the board's.
struct BoardText {
    std::string_view text;                                  // from "<Board>" to the end
    std::vector<std::pair<std::string_view, size_t>> own;   // tag text, position of '<'
    std::vector<std::pair<size_t, size_t>> layers;          // 3-D layer element ranges
    std::vector<size_t> layerReach;                         // largest end among layers[0..k]
};

// Positions of the closing tags that begin with `prefix` ("</curveDef"), by
// the name between "</" and ">", in text order.
using ClosingTags = std::unordered_map<std::string_view, std::vector<size_t>>;
ClosingTags closingTags(std::string_view text, std::string_view prefix);

// findElement(text, name, at) for an element whose open tag "<name>" stands
// at `at`, with its closing tags listed in `closes`: one lookup instead of a
// search that may run to the end of the text.
bool elementAt(std::string_view text, const ClosingTags& closes, std::string_view name, size_t at,
               std::string_view& content, size_t& end);

// True when `at` lies inside one of the board's 3-D layers.
bool inLayer(const BoardText& board, size_t at);

// Text access: byte-wise, case-sensitive substring search.
bool findElement(std::string_view text, std::string_view name, size_t start,
                 std::string_view& content, size_t* end = nullptr);
double elementNumber(std::string_view text, std::string_view name, double fallback);
std::string elementText(std::string_view text, std::string_view name);
// The longest decimal number at the start (after white space); 0 when none.
// Numbers too large for a double come back infinite.
double leadingNumber(std::string_view s);

BoardText indexBoard(std::string_view boardText);
// The board's own element of that name; without one, the first of that name
// outside the 3-D layers.
bool findBoardElement(const BoardText& board, std::string_view name, std::string_view& content);

// Names leave as UTF-8 whatever the file's declared encoding.
std::string textToUtf8(std::string_view bytes, bool latin1);
bool declaresLatin1(std::string_view fileText);

bool parseBezier3d(std::string_view content, BezierCurve& curve);
std::vector<Vec3> parsePoint3dList(std::string_view content);
std::vector<Vec3> sampleBezier(const BezierCurve& curve, int steps);
Profile buildProfile(const std::vector<Vec3>& points, bool top);
double profileAt(const Profile& profile, double x);
Vec3 normalizeSectionPoint(const Vec3& p, double maxY, double z0, double zRange);
bool hasStation(const std::vector<CrossSection>& sections, const CrossSection& candidate);
bool sameControlCount(const std::vector<CrossSection>& sections, size_t count);

// Reading steps: file to design and info; throws with the Spanish messages.
S3dxDesign readS3dxText(std::string_view fileText, const std::string& path, S3dxInfo& info);
S3dxDesign readS3dxFile(const std::string& path, S3dxInfo& info);

} // namespace cvl
