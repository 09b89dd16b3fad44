#include "structure/piece_pose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <tuple>

#include "geometry/solid.h"
#include "geometry/vec3_math.h"
#include "structure/split_plan.h"

namespace cvl {

namespace {

// Hull faces whose normals differ by less than this (degrees) are one rest:
// the rounding of a flat face's triangles, or steps too small to matter.
constexpr double kSameRestAngle = 0.25;

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// Degrees between `down` (a unit vector) and straight down.
double tiltOf(const Vec3& down) { return degrees(std::acos(std::clamp(-down.z, -1.0, 1.0))); }

void boundsOf(const std::vector<Vec3>& points, Vec3& lo, Vec3& hi)
{
    const double inf = std::numeric_limits<double>::infinity();
    lo = {inf, inf, inf};
    hi = {-inf, -inf, -inf};
    for (const Vec3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

using Face = std::array<uint32_t, 3>;

// `items` into `out` in the order of key(item), a whole number in
// [0, keys), equal keys in their order: a counting sort, for many items on
// few keys. `start` is scratch.
template <class T, class Key>
void sortByKey(const std::vector<T>& items, int keys, Key key, std::vector<size_t>& start, std::vector<T>& out)
{
    start.assign(size_t(keys) + 1, 0);
    for (const T& item : items)
        ++start[size_t(key(item)) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    out.resize(items.size());
    for (const T& item : items)
        out[start[size_t(key(item))]++] = item;
}

// Past the steepest tilt by this much (degrees), a face that looks up in
// the board looks up in every pose, whatever the rounding of its turn.
constexpr double kUpMargin = 5;
// Twice the area (mm2) below which a face's normal is left to the turned
// coordinates alone.
constexpr double kSureNormal = 1e-4;

// A face to scan: its corners, its normal in the mesh's own coordinates
// (twice its area long) and how far above zero the normal's turned height
// must be for the face to look up whatever the rounding of its turned
// corners.
struct ScanFace {
    Face face;
    Vec3 normal;
    double upBeyond;
};

// The turned corners round by a few units in the last place of the largest
// coordinate; their determinant then strays from the turned normal's height
// by far less than this many times that coordinate and the face's size.
constexpr double kTurnedRounding = 1e-9;

// Faces are kept in runs of normals bearing within a turn / kBearings.
constexpr int kBearings = 48;

// Which of kBearings equal steps of the plan-view bearing `n` has, found by
// the ratio of its coordinates instead of an angle.
int bearingOf(const Vec3& n)
{
    const double ax = std::abs(n.x), ay = std::abs(n.y);
    if (!(ax + ay > 0))
        return 0;
    const double r = ay / (ax + ay);   // 0 along x, 1 along y
    const double quarter = n.x >= 0 ? (n.y >= 0 ? r : 4 - r) : (n.y >= 0 ? 2 - r : 2 + r);
    return std::clamp(int(quarter * kBearings / 4), 0, kBearings - 1);
}

// The faces that may look down in some pose tilted at most `maxTilt`
// degrees (all of them past a quarter turn): the others never bound a
// column of support from below.
std::vector<ScanFace> facesThatMayLookDown(const Mesh& mesh, double maxTilt)
{
    const double least = maxTilt + kUpMargin < 90 ? std::sin((maxTilt + kUpMargin) * std::numbers::pi / 180)
                                                  : std::numeric_limits<double>::infinity();
    double largest = 0;
    for (const Vec3& v : mesh.vertices)
        largest = std::max({largest, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    std::vector<ScanFace> out;
    out.reserve(mesh.triangles.size());
    for (const Face& t : mesh.triangles) {
        const Vec3& a = mesh.vertices[t[0]];
        const Vec3 e1 = mesh.vertices[t[1]] - a, e2 = mesh.vertices[t[2]] - a;
        const Vec3 n = cross(e1, e2);
        const double len = std::sqrt(dot(n, n));
        if (len > kSureNormal && n.z >= least * len)
            continue;
        // No shorter than the two edges together.
        const double size =
            std::abs(e1.x) + std::abs(e1.y) + std::abs(e1.z) + std::abs(e2.x) + std::abs(e2.y) + std::abs(e2.z);
        out.push_back({t, n, kTurnedRounding * (1 + largest) * (1 + size)});
    }
    // In the order of their normals' bearing, the faces that look up in a
    // pose come in runs, and the test that skips them mostly guesses right.
    std::vector<size_t> start;
    std::vector<ScanFace> sorted;
    sortByKey(out, kBearings, [](const ScanFace& f) { return bearingOf(f.normal); }, start, sorted);
    return sorted;
}

// A face's section along a row of cell centres is widened by this much (mm)
// on each side: for a face not thinner in plan than kWellShaped of its
// longest edge squared, the rounding of the section and of the face's own
// test stays below a tenth of it, so every centre left out fails that test.
constexpr double kRowSlack = 1e-3;
constexpr double kWellShaped = 1e-4;
// A row along an edge flatter than this (mm) takes the edge's whole extent.
constexpr double kFlatEdge = 1e-4;

// The plan-view extent [x0, x1] of the face (a, b, c) on the line y; false
// when no edge reaches the line.
bool rowExtent(const Vec3& a, const Vec3& b, const Vec3& c, double y, double& x0, double& x1)
{
    x0 = std::numeric_limits<double>::infinity();
    x1 = -x0;
    for (const auto& [p, q] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}}) {
        const double ylo = std::min(p->y, q->y), yhi = std::max(p->y, q->y);
        if (y < ylo - kFlatEdge || y > yhi + kFlatEdge)
            continue;
        if (yhi - ylo < kFlatEdge) {
            x0 = std::min({x0, p->x, q->x});
            x1 = std::max({x1, p->x, q->x});
            continue;
        }
        const double t = std::clamp((y - p->y) / (q->y - p->y), 0.0, 1.0);
        const double x = p->x + t * (q->x - p->x);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
    }
    return x0 <= x1;
}

double planLength2(const Vec3& p, const Vec3& q)
{
    return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
}

// A face looking down, its cell range and its plan-view determinant.
struct DownFace {
    const Face* face;
    double det;
    int i0, i1, j0, j1;
};

// The ceiling and the floor of a cell count, from its truncation: the
// same whole numbers as std::ceil and std::floor give, at a fraction of
// their cost on processors without a rounding instruction.
int roundedUp(double x)
{
    const int t = int(x);
    return t < x ? t + 1 : t;
}

int roundedDown(double x)
{
    const int t = int(x);
    return x < t ? t - 1 : t;
}

// The support grid of one pose: its origin, size and the lowest surface
// height found so far over each cell centre.
struct SupportGrid {
    Vec3 lo;
    double cell;
    int nx, ny;
    std::vector<double> low;
    int first(double v, double o) const { return std::max(0, roundedUp((v - o) / cell - 0.5)); }
    int last(double v, double o, int n) const { return std::min(n - 1, roundedDown((v - o) / cell - 0.5)); }
};

// Buffers that the support scans of one piece share, so that each pose
// reuses them instead of allocating its own.
struct SupportScratch {
    std::vector<Vec3> at;   // the corners turned
    Vec3 lo, hi;            // and their bounds
    SupportGrid grid;
    std::vector<DownFace> down, byRow;
    std::vector<size_t> start;
};

// The faces that look down in this pose and reach a cell centre, in the
// order of their first row, into `s.byRow`.
void facesDownByRow(const std::vector<ScanFace>& faces, const Turn& turn, const SupportGrid& g, SupportScratch& s)
{
    const std::vector<Vec3>& at = s.at;
    std::vector<DownFace>& out = s.down;
    out.clear();
    const Vec3& up = turn.rows[2];
    for (const ScanFace& f : faces) {
        if (dot(f.normal, up) > f.upBeyond)
            continue;
        const Face& t = f.face;
        const Vec3 &a = at[t[0]], &b = at[t[1]], &c = at[t[2]];
        // Only faces looking down bound a column from below.
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!(det < 0))
            continue;
        const int i0 = g.first(std::min({a.x, b.x, c.x}), g.lo.x), i1 = g.last(std::max({a.x, b.x, c.x}), g.lo.x, g.nx);
        const int j0 = g.first(std::min({a.y, b.y, c.y}), g.lo.y), j1 = g.last(std::max({a.y, b.y, c.y}), g.lo.y, g.ny);
        if (i0 > i1 || j0 > j1)
            continue;
        out.push_back({&t, det, i0, i1, j0, j1});
    }
    sortByKey(out, g.ny, [](const DownFace& f) { return f.j0; }, s.start, s.byRow);
}

// Lowers the cells whose centres the face covers to its height there.
void lowerUnder(const DownFace& f, const std::vector<Vec3>& at, SupportGrid& g)
{
    const Vec3 &a = at[(*f.face)[0]], &b = at[(*f.face)[1]], &c = at[(*f.face)[2]];
    const double det = f.det, cell = g.cell;
    const bool span = f.i1 > f.i0 &&
                      -det >= kWellShaped * std::max({planLength2(a, b), planLength2(b, c), planLength2(c, a)});
    for (int j = f.j0; j <= f.j1; ++j) {
        const double y = g.lo.y + (j + 0.5) * cell;
        int from = f.i0, to = f.i1;
        double x0 = 0, x1 = 0;
        if (span && rowExtent(a, b, c, y, x0, x1)) {
            from = std::max(f.i0, g.first(x0 - kRowSlack, g.lo.x));
            to = std::min(f.i1, g.last(x1 + kRowSlack, g.lo.x, g.nx));
        }
        for (int i = from; i <= to; ++i) {
            const double x = g.lo.x + (i + 0.5) * cell;
            const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
            const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
            if (u < 0 || v < 0 || u + v > 1)
                continue;
            double& z = g.low[size_t(j) * size_t(g.nx) + size_t(i)];
            z = std::min(z, a.z + u * (b.z - a.z) + v * (c.z - a.z));
        }
    }
}

// A face's height at a centre may round below the lowest corner; the
// negative terms that gives over a whole grid stay far below this (mm3).
constexpr double kSumSlack = 1e-3;

// The mesh's corners turned into `s.at`, and their bounds.
void turnInto(const Mesh& mesh, const Turn& turn, SupportScratch& s)
{
    s.at.resize(mesh.vertices.size());
    const double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, y0 = inf, z0 = inf, x1 = -inf, y1 = -inf, z1 = -inf;
    for (size_t k = 0; k < s.at.size(); ++k) {
        const Vec3 p = turned(turn, mesh.vertices[k]);
        s.at[k] = p;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        z0 = std::min(z0, p.z);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        z1 = std::max(z1, p.z);
    }
    s.lo = {x0, y0, z0};
    s.hi = {x1, y1, z1};
}

// The pose resting on the hull face that looks `down`, and whether the
// extent of all its corners fits the bed; the corners turned and their
// bounds are left in `s`.
RestPose poseFacing(const Mesh& mesh, const Vec3& down, const SplitParams& split, SupportScratch& s)
{
    RestPose pose;
    pose.tilt = tiltOf(down);
    if (pose.tilt > 0)
        pose.turn = turnDown(down);
    turnInto(mesh, pose.turn, s);
    pose.fits = bedFit(s.hi.x - s.lo.x, s.hi.y - s.lo.y, s.hi.z - s.lo.z, split).fits;
    return pose;
}

// The support under the mesh as turned by `turn` into `s`, summed row by
// row as the rows are done (a row is done once every face starting at or
// before it is in). The sum only grows, so once it passes `enough` (mm3) the
// rest cannot bring it back: the scan stops there and answers infinity.
double supportOfTurned(const std::vector<ScanFace>& faces, const Turn& turn, double cell, SupportScratch& s,
                       double enough = std::numeric_limits<double>::infinity())
{
    const std::vector<Vec3>& at = s.at;
    if (at.empty() || !(cell > 0))
        return 0;
    SupportGrid& g = s.grid;
    g.lo = s.lo;
    g.cell = cell;
    g.nx = int((s.hi.x - g.lo.x) / cell) + 1;
    g.ny = int((s.hi.y - g.lo.y) / cell) + 1;
    const double none = std::numeric_limits<double>::infinity();
    g.low.assign(size_t(g.nx) * size_t(g.ny), none);
    facesDownByRow(faces, turn, g, s);
    const std::vector<DownFace>& down = s.byRow;
    double volume = 0;
    int done = 0;   // rows summed
    const auto sumRowsBefore = [&](int row) {
        for (; done < row; ++done)
            for (size_t k = size_t(done) * size_t(g.nx), e = k + size_t(g.nx); k < e; ++k)
                if (g.low[k] != none)
                    volume += g.low[k] - g.lo.z;
    };
    // Checking after every face would cost more than it saves.
    constexpr int kRowsPerCheck = 8;
    for (size_t n = 0; n < down.size(); ++n) {
        if (down[n].j0 >= done + kRowsPerCheck) {
            sumRowsBefore(down[n].j0);
            if (volume * cell * cell > enough + kSumSlack)
                return none;
        }
        lowerUnder(down[n], at, g);
    }
    sumRowsBefore(g.ny);
    return volume * cell * cell;
}

// Points this close to a hull face's plane (mm) are on that face.
constexpr double kOnHullFace = 1e-7;

// A point higher than another by more than this (mm) beyond the slope of a
// rest direction's tilt lies, in that direction, more than kOnHullFace
// above it.
constexpr double kAboveMargin = 1e-6;
// The side (mm) of the plan squares in which a point looks for a lower one.
constexpr double kAboveSquare = 2;

// The points that may be lowest in some direction tilted at most `maxTilt`
// (plus kUpMargin) degrees from straight down. A point higher than another
// by more than the tangent of that tilt times their plan distance is higher
// in every one of those directions; each point is compared with the lowest
// point of its own and the eight neighbouring squares of a plan grid.
std::vector<Vec3> pointsThatMayRest(const std::vector<Vec3>& points, double maxTilt)
{
    Vec3 lo, hi;
    boundsOf(points, lo, hi);
    const double w = hi.x - lo.x, h = hi.y - lo.y;
    if (points.empty() || !(maxTilt + kUpMargin < 90) || !std::isfinite(w + h + lo.z + hi.z))
        return points;
    const double slope = std::tan((maxTilt + kUpMargin) * std::numbers::pi / 180);
    // No more squares than points.
    const double side = std::max(kAboveSquare, std::sqrt(w * h / double(points.size())));
    const int nx = int(w / side) + 1, ny = int(h / side) + 1;
    const auto square = [&](const Vec3& p) {
        return std::pair{std::min(nx - 1, int((p.x - lo.x) / side)), std::min(ny - 1, int((p.y - lo.y) / side))};
    };
    constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> lowest(size_t(nx) * size_t(ny), none);
    for (uint32_t k = 0; k < points.size(); ++k) {
        const auto [i, j] = square(points[k]);
        uint32_t& l = lowest[size_t(j) * size_t(nx) + size_t(i)];
        if (l == none || points[k].z < points[l].z)
            l = k;
    }
    const auto above = [&](const Vec3& p, int i, int j) {
        if (i < 0 || j < 0 || i >= nx || j >= ny)
            return false;
        const uint32_t l = lowest[size_t(j) * size_t(nx) + size_t(i)];
        if (l == none)
            return false;
        const Vec3& q = points[l];
        const double dx = p.x - q.x, dy = p.y - q.y;
        return p.z - q.z > slope * std::sqrt(dx * dx + dy * dy) + kAboveMargin;
    };
    std::vector<Vec3> out;
    for (const Vec3& p : points) {
        const auto [i, j] = square(p);
        bool higher = false;
        for (int dj = -1; dj <= 1 && !higher; ++dj)
            for (int di = -1; di <= 1 && !higher; ++di)
                higher = above(p, i + di, j + dj);
        if (!higher)
            out.push_back(p);
    }
    return out;
}

// The unit normal of the flat hull face whose outward normal is about `n`,
// from three of its corners picked by their points alone: the hull
// triangulates a flat face differently from run to run (its walk follows
// the heap's layout), and each of its triangles gives a normal that differs
// in the last bits.
Vec3 flatFaceNormal(const Mesh& hull, const Vec3& n)
{
    double top = -std::numeric_limits<double>::infinity();
    for (const Vec3& v : hull.vertices)
        top = std::max(top, dot(n, v));
    std::vector<Vec3> on;
    for (const Vec3& v : hull.vertices)
        if (dot(n, v) >= top - kOnHullFace)
            on.push_back(v);
    const Vec3 a = *std::min_element(on.begin(), on.end(), lessXyz);
    const Vec3 b = *std::max_element(on.begin(), on.end(), lessXyz);
    Vec3 best{};
    double most = 0;
    for (const Vec3& p : on) {
        const Vec3 c = cross(b - a, p - a);
        const double area = dot(c, c);
        if (area > most) {
            most = area;
            best = c;
        }
    }
    const double len = std::sqrt(most);
    if (!(len > 0))
        return n;
    const double side = dot(best, n) < 0 ? -1 : 1;
    return {side * best.x / len, side * best.y / len, side * best.z / len};
}

std::vector<Vec3> downwardHullFaces(const Mesh& hull, double maxTilt)
{
    const double steepest = std::cos(maxTilt * std::numbers::pi / 180);
    std::vector<Vec3> faces;
    for (const auto& t : hull.triangles) {
        const Vec3 n = cross(hull.vertices[t[1]] - hull.vertices[t[0]], hull.vertices[t[2]] - hull.vertices[t[0]]);
        const double len = std::sqrt(dot(n, n));
        if (len > 0 && -n.z / len >= steepest)
            faces.push_back({n.x / len, n.y / len, n.z / len});
    }
    std::sort(faces.begin(), faces.end(), [](const Vec3& a, const Vec3& b) {
        return std::tie(a.z, a.x, a.y) < std::tie(b.z, b.x, b.y);   // most downward first
    });
    const double same = std::cos(kSameRestAngle * std::numbers::pi / 180);
    std::vector<Vec3> kept;
    for (const Vec3& f : faces)
        if (std::none_of(kept.begin(), kept.end(), [&](const Vec3& k) { return dot(k, f) >= same; }))
            kept.push_back(f);
    for (Vec3& k : kept)
        k = flatFaceNormal(hull, k);
    return kept;
}

} // namespace

Vec3 turned(const Turn& turn, const Vec3& p)
{
    return {dot(turn.rows[0], p), dot(turn.rows[1], p), dot(turn.rows[2], p)};
}

Vec3 unturned(const Turn& turn, const Vec3& p)
{
    const auto& r = turn.rows;
    return {r[0].x * p.x + r[1].x * p.y + r[2].x * p.z, r[0].y * p.x + r[1].y * p.y + r[2].y * p.z,
            r[0].z * p.x + r[1].z * p.y + r[2].z * p.z};
}

// Rodrigues with the unnormalised axis k = down x (-z): R = I + K + K^2 / (1 + cos).
Turn turnDown(const Vec3& down)
{
    const double c = -down.z;
    Turn turn;
    if (c <= -1)
        return turn;   // straight up: no shortest turn; never asked for
    const Vec3 k{-down.y, down.x, 0};
    const double K[3][3] = {{0, -k.z, k.y}, {k.z, 0, -k.x}, {-k.y, k.x, 0}};
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double kk = 0;
            for (int m = 0; m < 3; ++m)
                kk += K[i][m] * K[m][j];
            R[i][j] = (i == j ? 1.0 : 0.0) + K[i][j] + kk / (1 + c);
        }
    for (int i = 0; i < 3; ++i)
        turn.rows[size_t(i)] = {R[i][0], R[i][1], R[i][2]};
    return turn;
}

double supportVolume(const Mesh& mesh, const Turn& turn, double cell)
{
    SupportScratch scratch;
    turnInto(mesh, turn, scratch);
    return supportOfTurned(facesThatMayLookDown(mesh, 180), turn, cell, scratch);
}

std::vector<Vec3> restDirections(const Mesh& mesh, double maxTilt)
{
    // The hull of the points that may be lowest has the same faces looking
    // that far down; only when those points are flat is the whole hull needed.
    Mesh hull = pointHull(pointsThatMayRest(mesh.vertices, maxTilt));
    if (hull.triangles.empty())
        hull = pointHull(mesh.vertices);
    return downwardHullFaces(hull, maxTilt);
}

RestPose chooseRestPose(const Mesh& mesh, const SplitParams& split)
{
    SupportScratch scratch;
    const RestPose asItLies = poseFacing(mesh, {0, 0, -1}, split, scratch);
    // A corner that is not a number leaves no hull and no support to measure.
    const auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (mesh.vertices.empty() || !std::all_of(mesh.vertices.begin(), mesh.vertices.end(), finite))
        return asItLies;
    // Each pose that fits is measured as soon as it is turned. A pose whose
    // support passes the least so far is neither the least nor the first
    // within the tie (the pose that set the least comes before it, and is
    // within the tie whenever it is): its scan stops there.
    std::vector<RestPose> fitting;
    std::optional<std::vector<ScanFace>> faces;
    double least = std::numeric_limits<double>::infinity();
    const auto measure = [&](RestPose pose) {
        if (!faces)
            faces = facesThatMayLookDown(mesh, kMaxRestTilt);
        pose.support = supportOfTurned(*faces, pose.turn, kSupportCell, scratch, least);
        least = std::min(least, pose.support);
        fitting.push_back(pose);
    };
    if (asItLies.fits)
        measure(asItLies);
    for (const Vec3& down : restDirections(mesh, kMaxRestTilt)) {
        const RestPose pose = poseFacing(mesh, down, split, scratch);
        if (pose.fits && pose.tilt > 0)
            measure(pose);
    }
    if (fitting.empty())
        return asItLies;
    // The list runs from the least tilted: the first within the tie wins.
    for (const RestPose& pose : fitting)
        if (pose.support <= least * (1 + kSupportTie) + 1)
            return pose;
    return fitting.front();
}

} // namespace cvl
