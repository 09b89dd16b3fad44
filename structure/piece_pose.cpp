#include "structure/piece_pose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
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

std::vector<Vec3> turnedVertices(const Mesh& mesh, const Turn& turn)
{
    std::vector<Vec3> out;
    out.reserve(mesh.vertices.size());
    for (const Vec3& v : mesh.vertices)
        out.push_back(turned(turn, v));
    return out;
}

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

// The fit reads only the extent, which the hull's corners span as the whole
// mesh does: a tilted pose turns those instead of every vertex.
RestPose poseFacing(const Mesh& mesh, const Vec3& down, const SplitParams& split)
{
    RestPose pose;
    pose.tilt = tiltOf(down);
    if (pose.tilt > 0)
        pose.turn = turnDown(down);
    Vec3 lo, hi;
    boundsOf(turnedVertices(mesh, pose.turn), lo, hi);
    pose.fits = bedFit(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, split).fits;
    return pose;
}

using Face = std::array<uint32_t, 3>;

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

// Faces are kept in runs of normals bearing within 1 / kBearingSteps radian.
constexpr double kBearingSteps = 8;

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
        const double size = std::sqrt(dot(e1, e1)) + std::sqrt(dot(e2, e2));
        out.push_back({t, n, kTurnedRounding * (1 + largest) * (1 + size)});
    }
    // In the order of their normals' bearing, the faces that look up in a
    // pose come in runs, and the test that skips them mostly guesses right.
    std::vector<std::pair<int, size_t>> keys(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        keys[k] = {int(std::floor(std::atan2(out[k].normal.y, out[k].normal.x) * kBearingSteps)), k};
    std::sort(keys.begin(), keys.end());
    std::vector<ScanFace> sorted;
    sorted.reserve(out.size());
    for (const auto& key : keys)
        sorted.push_back(out[key.second]);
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

// The support grid of one pose: its origin, size and the lowest surface
// height found so far over each cell centre.
struct SupportGrid {
    Vec3 lo;
    double cell;
    int nx, ny;
    std::vector<double> low;
    int first(double v, double o) const { return std::max(0, int(std::ceil((v - o) / cell - 0.5))); }
    int last(double v, double o, int n) const { return std::min(n - 1, int(std::floor((v - o) / cell - 0.5))); }
};

// Buffers that the support scans of one piece share, so that each pose
// reuses them instead of allocating its own.
struct SupportScratch {
    std::vector<Vec3> at;   // the corners turned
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
    // Counting sort on the first row: the rows are few, the faces many.
    std::vector<size_t>& start = s.start;
    start.assign(size_t(g.ny) + 1, 0);
    for (const DownFace& f : out)
        ++start[size_t(f.j0) + 1];
    for (size_t j = 1; j < start.size(); ++j)
        start[j] += start[j - 1];
    s.byRow.resize(out.size());
    for (const DownFace& f : out)
        s.byRow[start[size_t(f.j0)]++] = f;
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

// The mesh's corners turned into `out`, and their bounds.
void turnInto(const Mesh& mesh, const Turn& turn, std::vector<Vec3>& out, Vec3& lo, Vec3& hi)
{
    out.resize(mesh.vertices.size());
    const double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, y0 = inf, z0 = inf, x1 = -inf, y1 = -inf, z1 = -inf;
    for (size_t k = 0; k < out.size(); ++k) {
        const Vec3 p = turned(turn, mesh.vertices[k]);
        out[k] = p;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        z0 = std::min(z0, p.z);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        z1 = std::max(z1, p.z);
    }
    lo = {x0, y0, z0};
    hi = {x1, y1, z1};
}

// The support under the turned mesh, summed row by row as the rows are done
// (a row is done once every face starting at or before it is in). The sum
// only grows, so once it passes `enough` (mm3) the rest cannot bring it back:
// the scan stops there and answers infinity.
double supportUnder(const Mesh& mesh, const std::vector<ScanFace>& faces, const Turn& turn, double cell,
                    SupportScratch& s, double enough = std::numeric_limits<double>::infinity())
{
    SupportGrid& g = s.grid;
    Vec3 hi;
    turnInto(mesh, turn, s.at, g.lo, hi);
    const std::vector<Vec3>& at = s.at;
    if (at.empty() || !(cell > 0))
        return 0;
    g.cell = cell;
    g.nx = int((hi.x - g.lo.x) / cell) + 1;
    g.ny = int((hi.y - g.lo.y) / cell) + 1;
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
    return supportUnder(mesh, facesThatMayLookDown(mesh, 180), turn, cell, scratch);
}

std::vector<Vec3> restDirections(const Mesh& mesh, double maxTilt)
{
    return downwardHullFaces(pointHull(mesh.vertices), maxTilt);
}

RestPose chooseRestPose(const Mesh& mesh, const SplitParams& split)
{
    const RestPose asItLies = poseFacing(mesh, {0, 0, -1}, split);
    // A corner that is not a number leaves no hull and no support to measure.
    const auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (mesh.vertices.empty() || !std::all_of(mesh.vertices.begin(), mesh.vertices.end(), finite))
        return asItLies;
    std::vector<RestPose> fitting;
    if (asItLies.fits)
        fitting.push_back(asItLies);
    Mesh hull = pointHull(mesh.vertices);
    const std::vector<Vec3> downs = downwardHullFaces(hull, kMaxRestTilt);
    hull.triangles.clear();   // its corners alone stand for the extent
    for (const Vec3& down : downs) {
        RestPose pose = poseFacing(hull, down, split);
        if (pose.fits && pose.tilt > 0)
            fitting.push_back(pose);
    }
    if (fitting.empty())
        return asItLies;
    const std::vector<ScanFace> faces = facesThatMayLookDown(mesh, kMaxRestTilt);
    // A pose whose support passes the least so far is neither the least nor
    // the first within the tie (the pose that set the least comes before it,
    // and is within the tie whenever it is): its scan stops there.
    double least = std::numeric_limits<double>::infinity();
    SupportScratch scratch;
    for (RestPose& pose : fitting) {
        pose.support = supportUnder(mesh, faces, pose.turn, kSupportCell, scratch, least);
        least = std::min(least, pose.support);
    }
    // The list runs from the least tilted: the first within the tie wins.
    for (const RestPose& pose : fitting)
        if (pose.support <= least * (1 + kSupportTie) + 1)
            return pose;
    return fitting.front();
}

} // namespace cvl
