// Board files in: reader by file name, units, axes, placement, deck up and nose forward.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/stl.h"
#include "import/board_import.h"
#include "import/board_import_internal.h"
#include "import/board_limits.h"
#include "import/s3dx.h"

namespace cvl {

namespace {

constexpr int kStations = 24;

bool isDesignFile(const std::string& path)
{
    if (path.size() <= 5)
        return false;
    std::string ext = path.substr(path.size() - 5);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext == ".s3dx";
}

double coord(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class Fn>
void forCorners(Board& b, Fn fn)
{
    for (Tri& t : b.triangles) {
        fn(t.a);
        fn(t.b);
        fn(t.c);
    }
}

// Mean middle height of the two middle stations. An empty station has no
// height: fall back on the nearest stations with corners on either side.
double middleHeight(const std::vector<double>& lo, const std::vector<double>& hi)
{
    auto mid = [&](int s) { return (lo[s] + hi[s]) / 2; };
    auto has = [&](int s) { return lo[s] <= hi[s]; };
    int half = kStations / 2;
    double sum = 0;
    int n = 0;
    for (int s : {half - 1, half})
        if (has(s)) {
            sum += mid(s);
            ++n;
        }
    if (n == 0) {
        for (int s = half - 2; s >= 0; --s)
            if (has(s)) { sum += mid(s); ++n; break; }
        for (int s = half + 1; s < kStations; ++s)
            if (has(s)) { sum += mid(s); ++n; break; }
    }
    return n ? sum / n : 0;
}

void endStations(const std::vector<double>& lo, const std::vector<double>& hi,
                 const std::vector<double>& value, double& first, double& last)
{
    first = last = 0;
    for (int s = 0; s < kStations; ++s)
        if (lo[s] <= hi[s]) { first = value[s]; break; }
    for (int s = kStations - 1; s >= 0; --s)
        if (lo[s] <= hi[s]) { last = value[s]; break; }
}

} // namespace

double unitScale(const LoadOptions& options, double extent, std::string& label)
{
    static const std::array<std::pair<const char*, double>, 4> named = {
        {{"mm", 1}, {"cm", 10}, {"m", 1000}, {"in", 25.4}}};
    for (const auto& [name, factor] : named)
        if (options.units == name) {
            label = name;
            return factor;
        }
    if (extent < 10) {
        label = "m (auto)";
        return 1000;
    }
    if (extent < 500) {
        label = "cm (auto)";
        return 10;
    }
    label = "mm (auto)";
    return 1;
}

Vec3 normalizeBoard(Board& board)
{
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    forCorners(board, [&](Vec3& v) {
        lo.x = std::min(lo.x, v.x); hi.x = std::max(hi.x, v.x);
        lo.y = std::min(lo.y, v.y); hi.y = std::max(hi.y, v.y);
        lo.z = std::min(lo.z, v.z); hi.z = std::max(hi.z, v.z);
    });
    if (board.triangles.empty())
        return {};
    Vec3 shift{-lo.x, -(hi.y + lo.y) / 2, -lo.z};
    forCorners(board, [&](Vec3& v) {
        v.x += shift.x;
        v.y += shift.y;
        v.z += shift.z;
    });
    return shift;
}

void stationProfile(const Board& board, double length, int count,
                    std::vector<double>& lowest, std::vector<double>& highest)
{
    count = std::max(count, 0);
    lowest.assign(size_t(count), 1e300);
    highest.assign(size_t(count), -1e300);
    if (count == 0)
        return;
    auto add = [&](const Vec3& v) {
        double f = length > 0 ? std::trunc(v.x / length * count) : 0;
        int s = !(f >= 0) ? 0 : f > count - 1 ? count - 1 : int(f);
        lowest[s] = std::min(lowest[s], v.z);
        highest[s] = std::max(highest[s], v.z);
    };
    for (const Tri& t : board.triangles) {
        add(t.a);
        add(t.b);
        add(t.c);
    }
}

namespace {

std::string badCoordsMessage(const std::string& path)
{
    return "El archivo tiene coordenadas no válidas (NaN o infinito): " + path;
}

// The triangles of the file, read as its kind says; throws when it has none.
std::vector<Tri> readBoardFile(const std::string& path, bool design, S3dxInfo& info)
{
    std::vector<Tri> read = design ? importS3dx(path, info) : readStl(path);
    if (read.empty())
        throw std::runtime_error("El archivo no tiene geometría: " + path);
    return read;
}

// How the file's axes become the board's: `axis[k]` is the file's axis
// for the board's axis k, y negated when that alone keeps it a rotation.
struct BoardAxes {
    std::array<int, 3> axis = {0, 1, 2};
    double ySign = 1;
    double length = 0;   // the file's extent along the board's x
};

// Throws on a corner that is not a finite point.
BoardAxes boardAxes(const std::vector<Tri>& read, bool design, const std::string& path)
{
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const Tri& t : read)
        for (const Vec3* v : {&t.a, &t.b, &t.c}) {
            if (!finite(*v))
                throw std::runtime_error(badCoordsMessage(path));
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], coord(*v, k));
                hi[k] = std::max(hi[k], coord(*v, k));
            }
        }
    BoardAxes a;
    // Longest axis first; stable, so equal extents keep the order x, y, z.
    if (!design)
        std::stable_sort(a.axis.begin(), a.axis.end(), [&](int i, int j) { return hi[i] - lo[i] > hi[j] - lo[j]; });
    // An odd permutation alone would mirror the board and turn every
    // triangle inside out; negating y keeps the change of axes a rotation.
    int inversions = (a.axis[0] > a.axis[1]) + (a.axis[0] > a.axis[2]) + (a.axis[1] > a.axis[2]);
    a.ySign = (inversions % 2) ? -1 : 1;
    a.length = hi[a.axis[0]] - lo[a.axis[0]];
    return a;
}

// What a design file says of itself beyond its triangles.
void describeDesign(Board& b, const S3dxInfo& info)
{
    b.units = "cm (Shape3d)";
    b.description = "Shape3d '" + info.name + "': " + std::to_string(info.sections) + " cortes, " +
                    std::to_string(info.curveDefs) + " curvas guía";
    b.fileVolume = info.volume;
    b.fileFins = info.boxes;
    b.surface = info.surface;
}

// The triangles turned onto the board's axes and scaled to millimetres, in
// place: a million triangles are not copied into a second array.
void placeTriangles(std::vector<Tri>& read, const BoardAxes& a, double scale, const std::string& path)
{
    auto place = [&](const Vec3& v) {
        return Vec3{coord(v, a.axis[0]) * scale, a.ySign * coord(v, a.axis[1]) * scale,
                    coord(v, a.axis[2]) * scale};
    };
    for (Tri& t : read) {
        t = {place(t.a), place(t.b), place(t.c)};
        if (!finite(t.a) || !finite(t.b) || !finite(t.c))
            throw std::runtime_error(badCoordsMessage(path));
    }
}

// The design's surface and fin boxes follow the board's shift; a design
// turned by the options loses them.
void shiftDesign(Board& b, const Vec3& shift, bool turned)
{
    if (b.surface) {
        SurfaceFn f = std::move(b.surface);
        b.surface = [f, shift](double x, double y, bool top) { return f(x - shift.x, y - shift.y, top) + shift.z; };
    }
    for (FinBox& fin : b.fileFins) {
        fin.x += shift.x;
        fin.y += shift.y;
    }
    if (turned) {
        b.surface = nullptr;
        b.fileFins.clear();
    }
}

// The placed board's length; throws when it has none or no finite one.
double boardLength(Board& b, const std::string& path)
{
    double L = 0;
    forCorners(b, [&](Vec3& v) { L = std::max(L, v.x); });
    if (!(L > 0))
        throw std::runtime_error("La geometría del archivo no tiene extensión (todos sus puntos coinciden): " + path);
    if (!std::isfinite(L))
        throw std::runtime_error(badCoordsMessage(path));
    return L;
}

// Turns the board over when its deck is down, unless asked to flip it;
// an STL board's deck is down when its middle sits above its ends.
void turnDeckUp(Board& b, double L, bool design, bool flipUp)
{
    std::vector<double> lowest, highest;
    stationProfile(b, L, kStations, lowest, highest);
    double first, last;
    std::vector<double> middles(kStations);
    for (int s = 0; s < kStations; ++s)
        middles[s] = (lowest[s] + highest[s]) / 2;
    endStations(lowest, highest, middles, first, last);
    bool deckDown = !design && middleHeight(lowest, highest) > (first + last) / 2;
    if (deckDown != flipUp) {
        forCorners(b, [](Vec3& v) {
            v.y = -v.y;
            v.z = -v.z;
        });
        normalizeBoard(b);
    }
}

// Turns the board end for end when its nose is at x = 0, unless asked to
// flip it; an STL board's nose is the end whose lowest point is higher.
void turnNoseForward(Board& b, double L, bool design, bool flipNose)
{
    std::vector<double> lowest, highest;
    stationProfile(b, L, kStations, lowest, highest);
    double first, last;
    endStations(lowest, highest, lowest, first, last);
    bool noseAtZero = !design && first > last;
    if (noseAtZero != flipNose) {
        forCorners(b, [](Vec3& v) {
            v.x = -v.x;
            v.y = -v.y;
        });
        normalizeBoard(b);
    }
}

} // namespace

Board loadBoard(const std::string& path, const LoadOptions& options)
{
    const bool design = isDesignFile(path);
    S3dxInfo info;
    std::vector<Tri> read = readBoardFile(path, design, info);
    const BoardAxes axes = boardAxes(read, design, path);
    Board b;
    double scale = 1;
    if (design)
        describeDesign(b, info);
    else
        scale = unitScale(options, axes.length, b.units);
    placeTriangles(read, axes, scale, path);
    b.triangles = std::move(read);

    const Vec3 shift = normalizeBoard(b);
    shiftDesign(b, shift, design && (options.flip_up || options.flip_nose));
    const double L = boardLength(b, path);
    turnDeckUp(b, L, design, options.flip_up);
    turnNoseForward(b, L, design, options.flip_nose);

    b.length = L;
    double w = 0, thickness = 0;
    forCorners(b, [&](Vec3& v) {
        w = std::max(w, 2 * std::fabs(v.y));
        thickness = std::max(thickness, v.z);
    });
    b.width = w;
    checkBoardSize(L, w, thickness, path);

    measureBoard(b, options.res);
    return b;
}

} // namespace cvl
