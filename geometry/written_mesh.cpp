#include "geometry/written_mesh.h"
#include "geometry/written_mesh_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <span>
#include <unordered_map>
#include <utility>

#include "geometry/disjoint_sets.h"
#include "geometry/mesh_ops.h"
#include "geometry/vec3_math.h"

namespace cvl {
namespace {

using Face = std::array<uint32_t, 3>;
constexpr uint32_t kNone = 0xffffffffu;

// Shells meeting at an edge or a corner are pulled this far (mm) into
// themselves: far more than a float step, so that a slicer welding with its
// own tolerance keeps them apart too, and far below a printer's resolution.
constexpr double kPull = 0.002;
// The pull is halved while it would turn a neighbouring triangle over; below
// this (mm) the point stays where it is.
constexpr double kMinPull = 0.00005;
// A round can only split what the welding of that round joined, or collapse
// what became flat; a pulled point meets another one only by accident, so a
// few rounds are plenty.
constexpr int kMaxRounds = 8;
// Faces around an edge whose directions differ by less than this (radians)
// lie on one another.
constexpr double kSameAngle = 1e-9;
// Edges no longer than this (mm) are collapsed: as far as the rounding itself
// moves corners of a board in place.
constexpr double kCollapse = 0.0001;
constexpr double kTurn = 6.283185307179586;
// A fan of flat triangles unzips one triangle per pass.
constexpr int kMaxFlipPasses = 1000;

bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// "+ 0.0" makes -0 a plain 0, so that both weld as the same point. Through a
// volatile float: the optimiser was seen to drop the round trip otherwise.
double asFloat(double v)
{
    volatile float f = float(v);
    return double(f) + 0.0;
}
Vec3 asFloat(const Vec3& v) { return {asFloat(v.x), asFloat(v.y), asFloat(v.z)}; }

Vec3 faceNormal(const std::vector<Vec3>& p, const Face& f)
{
    return cross(p[f[1]] - p[f[0]], p[f[2]] - p[f[0]]);
}

bool zeroArea(const Vec3& n) { return n.x == 0 && n.y == 0 && n.z == 0; }

uint64_t edgeKey(uint32_t from, uint32_t to) { return (uint64_t(from) << 32) | to; }

// Buffers the stages reuse from round to round.
struct Scratch {
    std::vector<char> flags;
    std::vector<uint32_t> order, count;
    std::vector<Face> keys;
    DisjointSets corners{0};
};

// Runs this short sort faster by insertion than by std::sort.
constexpr ptrdiff_t kInsertionSortMax = 16;
// Sorts by counting, kRadixBits of the key at a time: linear, and stable.
constexpr int kRadixBits = 11;
constexpr uint32_t kRadix = 1u << kRadixBits;

// Stable sort of `a` on `digits` digits, least significant first; digit(r, d)
// is digit d of r's key. A digit the same in every record costs no pass.
template <class Rec, class Digit>
void radixSort(std::vector<Rec>& a, int digits, Digit digit)
{
    std::vector<uint32_t> count(size_t(digits) * kRadix, 0);
    for (const Rec& r : a)
        for (int d = 0; d < digits; ++d) ++count[d * kRadix + digit(r, d)];
    const auto tmp = std::make_unique_for_overwrite<Rec[]>(a.size());
    Rec* from = a.data();
    Rec* to = tmp.get();
    for (int d = 0; d < digits; ++d) {
        uint32_t* c = &count[d * kRadix];
        if (std::find(c, c + kRadix, uint32_t(a.size())) != c + kRadix)
            continue;
        for (uint32_t i = 0, sum = 0; i < kRadix; ++i) sum += std::exchange(c[i], sum);
        for (size_t i = 0; i < a.size(); ++i) to[c[digit(from[i], d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != a.data())
        std::copy(from, from + a.size(), a.data());
}

bool isFloat(double v) { return double(float(v)) == v; }

// Orders float values as their bits do as unsigned numbers; -0 is 0.
uint32_t floatKey(double v)
{
    const uint32_t u = std::bit_cast<uint32_t>(float(v) + 0.0f);
    return u & 0x80000000u ? ~u : u | 0x80000000u;
}

// `used` (ascending) in xyz order, equal points in index order.
void sortByPoint(const std::vector<Vec3>& p, std::vector<uint32_t>& used)
{
    const bool floats = std::all_of(used.begin(), used.end(), [&](uint32_t v) {
        return isFloat(p[v].x) && isFloat(p[v].y) && isFloat(p[v].z);
    });
    if (!floats) {
        std::stable_sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return lessXyz(p[a], p[b]); });
        return;
    }
    struct Keyed {
        uint32_t key[3];   // z, y, x: least significant first
        uint32_t vertex;
    };
    std::vector<Keyed> recs;
    recs.reserve(used.size());
    for (uint32_t v : used) recs.push_back({{floatKey(p[v].z), floatKey(p[v].y), floatKey(p[v].x)}, v});
    radixSort(recs, 9, [](const Keyed& r, int d) {
        return (r.key[d / 3] >> (d % 3 * kRadixBits)) & (kRadix - 1);
    });
    for (size_t i = 0; i < recs.size(); ++i) used[i] = recs[i].vertex;
}

// One vertex per distinct point among those the faces use, in xyz order.
// Returns true when two used vertices became one.
bool weld(Mesh& m, Scratch& s)
{
    std::vector<char>& isUsed = s.flags;
    isUsed.assign(m.vertices.size(), 0);
    for (const Face& f : m.triangles)
        for (uint32_t v : f) isUsed[v] = 1;
    std::vector<uint32_t>& used = s.order;
    used.clear();
    for (uint32_t v = 0; v < m.vertices.size(); ++v)
        if (isUsed[v])
            used.push_back(v);
    // A mesh welded before and not moved since is in order already.
    bool sorted = true;
    for (size_t i = 1; sorted && i < used.size(); ++i) sorted = lessXyz(m.vertices[used[i - 1]], m.vertices[used[i]]);
    if (!sorted)
        sortByPoint(m.vertices, used);
    std::vector<uint32_t>& id = s.count;
    id.assign(m.vertices.size(), kNone);
    std::vector<Vec3> points;
    points.reserve(used.size());
    for (uint32_t v : used) {
        if (points.empty() || !(points.back() == m.vertices[v]))
            points.push_back(m.vertices[v]);
        id[v] = uint32_t(points.size() - 1);
    }
    for (Face& f : m.triangles)
        for (uint32_t& v : f) v = id[v];
    const bool merged = points.size() != used.size();
    m.vertices = std::move(points);
    return merged;
}

// Drops the triangles marked in `gone`, keeping `shell` beside them.
// Returns true when one was.
bool dropMarked(Mesh& m, std::vector<uint32_t>& shell, const std::vector<char>& gone)
{
    size_t k = 0;
    for (size_t i = 0; i < m.triangles.size(); ++i)
        if (!gone[i]) {
            m.triangles[k] = m.triangles[i];
            shell[k++] = shell[i];
        }
    const bool dropped = k != m.triangles.size();
    m.triangles.resize(k);
    shell.resize(k);
    return dropped;
}

// dropVanished where one group of like triangles has more of one turn than
// the other: which of them cancel is the order this sort leaves them in.
bool dropVanishedBySorting(Mesh& m, std::vector<uint32_t>& shell)
{
    struct Entry {
        Face key;   // smallest corner first, the other two in order
        uint32_t shell;
        bool odd;   // turned the other way
        uint32_t face;
    };
    std::vector<char> gone(m.triangles.size(), 0);
    std::vector<Entry> entries;
    entries.reserve(m.triangles.size());
    for (uint32_t i = 0; i < m.triangles.size(); ++i) {
        Face f = m.triangles[i];
        if (f[0] == f[1] || f[1] == f[2] || f[2] == f[0]) {
            gone[i] = 1;
            continue;
        }
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
        const bool odd = f[1] > f[2];
        if (odd)
            std::swap(f[1], f[2]);
        entries.push_back({f, shell[i], odd, i});
    }
    auto same = [](const Entry& a, const Entry& b) { return a.key == b.key && a.shell == b.shell; };
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.shell < b.shell;
    });
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        std::vector<uint32_t> even, odd;
        for (; j < entries.size() && same(entries[j], entries[i]); ++j)
            (entries[j].odd ? odd : even).push_back(entries[j].face);
        for (size_t k = 0; k < std::min(even.size(), odd.size()); ++k) gone[even[k]] = gone[odd[k]] = 1;
        i = j;
    }
    return dropMarked(m, shell, gone);
}

// Triangles two of whose corners became one point have vanished; a pair of
// triangles of one shell on the same three points facing opposite ways
// encloses nothing. (Such a pair from two shells is two faces glued
// together: they stay, to be pulled apart.) `shell` runs beside the
// triangles. Returns true when a triangle was dropped.
bool dropVanished(Mesh& m, std::vector<uint32_t>& shell, Scratch& s)
{
    const uint32_t nf = uint32_t(m.triangles.size());
    std::vector<char> gone(nf, 0);
    // Like triangles share their smallest corner: bucket by it.
    std::vector<Face>& key = s.keys;   // smallest corner first, the other two in order
    key.resize(nf);
    std::vector<uint32_t>& start = s.count;
    start.assign(m.vertices.size() + 1, 0);
    bool anyGone = false;
    for (uint32_t i = 0; i < nf; ++i) {
        Face f = m.triangles[i];
        if (f[0] == f[1] || f[1] == f[2] || f[2] == f[0]) {
            gone[i] = 1;
            anyGone = true;
            continue;
        }
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
        key[i] = f;
        ++start[f[0] + 1];
    }
    for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    std::vector<uint32_t>& order = s.order;
    order.resize(start.back());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < nf; ++i)
            if (!gone[i])
                order[next[key[i][0]]++] = i;
    }
    auto lessKey = [&](uint32_t a, uint32_t b) {
        const uint32_t a1 = std::min(key[a][1], key[a][2]), a2 = std::max(key[a][1], key[a][2]);
        const uint32_t b1 = std::min(key[b][1], key[b][2]), b2 = std::max(key[b][1], key[b][2]);
        return std::tie(a1, a2, shell[a]) < std::tie(b1, b2, shell[b]);
    };
    auto same = [&](uint32_t a, uint32_t b) { return !lessKey(a, b) && !lessKey(b, a); };
    auto odd = [&](uint32_t f) { return key[f][1] > key[f][2]; };
    std::vector<uint32_t> group;
    for (size_t v = 0; v + 1 < start.size(); ++v) {
        uint32_t* first = order.data() + start[v];
        uint32_t* last = order.data() + start[v + 1];
        if (last - first < 2)
            continue;
        group.assign(first, last);
        std::sort(group.begin(), group.end(), lessKey);
        for (size_t i = 0; i < group.size();) {
            size_t j = i + 1, turned = odd(group[i]);
            for (; j < group.size() && same(group[i], group[j]); ++j) turned += odd(group[j]);
            const size_t count = j - i;
            if (turned > 0 && turned < count) {
                if (2 * turned != count)
                    return dropVanishedBySorting(m, shell);
                for (size_t k = i; k < j; ++k) gone[group[k]] = 1;
                anyGone = true;
            }
            i = j;
        }
    }
    return anyGone && dropMarked(m, shell, gone);
}

bool isFlat(const Mesh& m, uint32_t f) { return zeroArea(faceNormal(m.vertices, m.triangles[f])); }

std::vector<uint32_t> flatFaces(const Mesh& m)
{
    std::vector<uint32_t> flat;
    for (uint32_t i = 0; i < m.triangles.size(); ++i)
        if (isFlat(m, i))
            flat.push_back(i);
    return flat;
}

// Directed edge -> its one face, kNone where several faces use it.
using EdgeOwners = std::unordered_map<uint64_t, uint32_t>;

EdgeOwners edgeOwners(const Mesh& m)
{
    EdgeOwners owner;
    owner.reserve(m.triangles.size() * 3);
    for (uint32_t i = 0; i < m.triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            auto [it, fresh] = owner.try_emplace(edgeKey(m.triangles[i][k], m.triangles[i][(k + 1) % 3]), i);
            if (!fresh)
                it->second = kNone;
        }
    return owner;
}

uint32_t faceOf(const EdgeOwners& owner, uint32_t a, uint32_t b)
{
    auto it = owner.find(edgeKey(a, b));
    return it == owner.end() ? kNone : it->second;
}

double length2(const Mesh& m, uint32_t a, uint32_t b)
{
    const Vec3 d = m.vertices[b] - m.vertices[a];
    return dot(d, d);
}

// The corner where the longest edge of `f` starts.
int longestEdge(const Mesh& m, const Face& f)
{
    int k = 0;
    for (int e = 1; e < 3; ++e)
        if (length2(m, f[e], f[(e + 1) % 3]) > length2(m, f[k], f[(k + 1) % 3]))
            k = e;
    return k;
}

// Flips the longest edge of each flat face that can be flipped; the others
// stay in `flat`. Returns true when one was flipped.
bool flipPass(Mesh& m, EdgeOwners& owner, std::vector<uint32_t>& flat)
{
    bool progress = false;
    std::vector<uint32_t> waiting;
    for (uint32_t fi : flat) {
        if (!isFlat(m, fi))
            continue;
        Face& f = m.triangles[fi];
        const int k = longestEdge(m, f);
        const uint32_t a = f[k], b = f[(k + 1) % 3], c = f[(k + 2) % 3];
        const uint32_t gi = faceOf(owner, b, a);
        if (faceOf(owner, a, b) != fi || gi == kNone || gi == fi) {
            waiting.push_back(fi);
            continue;
        }
        Face& g = m.triangles[gi];
        const uint32_t d = g[0] != a && g[0] != b ? g[0] : g[1] != a && g[1] != b ? g[1] : g[2];
        if (isFlat(m, gi) || d == c || owner.count(edgeKey(c, d)) || owner.count(edgeKey(d, c))) {
            waiting.push_back(fi);
            continue;
        }
        g = {c, d, b};
        f = {c, a, d};
        owner.erase(edgeKey(a, b));
        owner.erase(edgeKey(b, a));
        owner[edgeKey(a, d)] = fi;
        owner[edgeKey(d, c)] = fi;
        owner[edgeKey(b, c)] = gi;
        owner[edgeKey(c, d)] = gi;
        progress = true;
    }
    flat = std::move(waiting);
    return progress;
}

// Collapses the shortest edge of each flat face left where it is within the
// rounding's reach; returns true when one was.
bool collapseFlatFaces(Mesh& m, const std::vector<uint32_t>& flat)
{
    bool collapsed = false;
    std::vector<char> moved(m.vertices.size(), 0);
    for (uint32_t fi : flat) {
        const Face& f = m.triangles[fi];
        if (!isFlat(m, fi) || moved[f[0]] || moved[f[1]] || moved[f[2]])
            continue;
        // The shortest edge is one of the two at the middle corner.
        const int k = longestEdge(m, f);
        const uint32_t a = f[k], b = f[(k + 1) % 3], c = f[(k + 2) % 3];
        const uint32_t near = length2(m, c, a) < length2(m, c, b) ? a : b;
        if (length2(m, c, near) <= kCollapse * kCollapse) {
            m.vertices[c] = m.vertices[near];
            moved[c] = moved[near] = 1;
            collapsed = true;
        }
    }
    return collapsed;
}

// A triangle whose corners became collinear: its middle corner lies on the
// longest edge, so flipping that edge with the triangle beyond it splits the
// latter in two and leaves the surface exactly where it was. Only a triangle
// with area beyond is flipped, so a fan of flat triangles unzips from its
// outer end, one flip at a time. Where that cannot be done, a shortest edge
// within the rounding's reach is collapsed instead: its ends are made one
// point, for the next weld to join. Returns true when it did that.
bool mendFlatTriangles(Mesh& m)
{
    std::vector<uint32_t> flat = flatFaces(m);
    if (flat.empty())
        return false;
    EdgeOwners owner = edgeOwners(m);
    for (int pass = 0; pass < kMaxFlipPasses && !flat.empty(); ++pass)
        if (!flipPass(m, owner, flat))
            break;
    return collapseFlatFaces(m, flat);
}

// Corners closer than the rounding's reach are one point in all but name:
// slivers between them turn over or pinch at the smallest pull. Each short
// edge's ends are made one point, for the next weld to join. Returns true
// when it did that.
bool collapseShortEdges(Mesh& m)
{
    std::vector<char> moved(m.vertices.size(), 0);
    bool collapsed = false;
    for (const Face& f : m.triangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = f[k], b = f[(k + 1) % 3];
            const Vec3 d = m.vertices[b] - m.vertices[a];
            if (moved[a] || moved[b] || dot(d, d) > kCollapse * kCollapse)
                continue;
            m.vertices[a] = m.vertices[b];
            moved[a] = moved[b] = 1;
            collapsed = true;
        }
    return collapsed;
}

// What collapseShortEdges and mendFlatTriangles would find to do, seen in
// one pass: most meshes give neither anything.
struct Findings {
    bool shortEdge = false;
    bool flat = false;
};

Findings inspect(const Mesh& m)
{
    Findings r;
    for (const Face& f : m.triangles) {
        const Vec3 &a = m.vertices[f[0]], &b = m.vertices[f[1]], &c = m.vertices[f[2]];
        const Vec3 ab = b - a, bc = c - b, ac = c - a;
        r.shortEdge |= !(dot(ab, ab) > kCollapse * kCollapse) || !(dot(bc, bc) > kCollapse * kCollapse) ||
                       !(dot(ac, ac) > kCollapse * kCollapse);
        r.flat |= zeroArea(cross(ab, ac));
    }
    return r;
}

// One use of an edge by a face: the edge runs from corner k to corner k + 1.
struct EdgeUse {
    uint64_t key;   // lower vertex in the high half
    uint32_t face;
    uint8_t k;
    bool up;        // runs from the lower vertex to the higher one
};

// A shell with one face each way here was closed along this edge in memory:
// those two pair again, however its faces lie against other shells' (a
// sliver left inside a wall crosses the wall's faces).
struct ShellCount {
    uint32_t shell;
    std::array<int, 2> faces;   // downward, upward
};
using ShellCounts = std::vector<ShellCount>;   // a handful of shells at most

std::array<int, 2>& countOf(ShellCounts& count, uint32_t sh)
{
    for (ShellCount& c : count)
        if (c.shell == sh)
            return c.faces;
    return count.emplace_back(ShellCount{sh, {0, 0}}).faces;
}

// Counts each shell's faces at the edge and pairs those of the shells closed along it.
ShellCounts pairWithinShells(const std::vector<uint32_t>& shell, const EdgeUse* uses, size_t n,
                             std::vector<std::pair<size_t, size_t>>& pairs)
{
    ShellCounts count;
    for (size_t i = 0; i < n; ++i) ++countOf(count, shell[uses[i].face])[uses[i].up];
    auto ownPair = [&](size_t i) { return countOf(count, shell[uses[i].face]) == std::array<int, 2>{1, 1}; };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (ownPair(i) && shell[uses[i].face] == shell[uses[j].face])
                pairs.push_back(uses[i].up ? std::pair{i, j} : std::pair{j, i});
    return count;
}

struct Around {
    double angle;
    bool up;
    size_t use;
};

// The faces not paired within their shell, by angle round the edge from the
// first one, so that faces lying on it are not split between -pi and pi; of
// faces lying on one another the upward one comes first.
std::vector<Around> ringAroundEdge(const Mesh& m, const std::vector<uint32_t>& shell, const EdgeUse* uses, size_t n,
                                   ShellCounts& count)
{
    const uint32_t lo = uint32_t(uses[0].key >> 32), hi = uint32_t(uses[0].key);
    const Vec3 p = m.vertices[lo];
    Vec3 e = m.vertices[hi] - p;
    e = (1 / std::sqrt(dot(e, e))) * e;
    const Vec3 axis = std::abs(e.x) < 0.6 ? Vec3{1, 0, 0} : std::abs(e.y) < 0.6 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    Vec3 b1 = cross(e, axis);
    b1 = (1 / std::sqrt(dot(b1, b1))) * b1;
    const Vec3 b2 = cross(e, b1);
    std::vector<Around> ring;
    double first = 0;
    for (size_t i = 0; i < n; ++i) {
        if (countOf(count, shell[uses[i].face]) == std::array<int, 2>{1, 1})
            continue;
        const Face& f = m.triangles[uses[i].face];
        const Vec3 r = m.vertices[f[(uses[i].k + 2) % 3]] - p;
        double angle = std::atan2(dot(r, b2), dot(r, b1));
        if (ring.empty())
            first = angle;
        angle -= first;
        while (angle < -kSameAngle) angle += kTurn;
        while (angle >= kTurn - kSameAngle) angle -= kTurn;
        ring.push_back({angle, uses[i].up, i});
    }
    std::sort(ring.begin(), ring.end(), [](const Around& a, const Around& b) { return a.angle < b.angle; });
    // A face running up has its solid just below its angle, one running down
    // just above; faces lying on one another put the upward one first, so
    // that each pairs with its own side.
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        if (!ring[i].up && ring[i + 1].up && ring[i + 1].angle - ring[i].angle < kSameAngle) {
            std::swap(ring[i], ring[i + 1]);
            i = i > 0 ? i - 2 : size_t(-1);
        }
    return ring;
}

// Each upward face pairs with the nearest open downward one before it, as
// brackets do: solids side by side pair with their neighbours, one inside
// another pairs within itself. The walk starts where no solid is open.
void pairAsBrackets(const std::vector<Around>& ring, std::vector<std::pair<size_t, size_t>>& pairs)
{
    const size_t left = ring.size();
    size_t start = 0;
    for (int depth = 0, lowest = 0, i = 0; i < int(left); ++i) {
        depth += ring[i].up ? -1 : 1;
        if (depth < lowest) {
            lowest = depth;
            start = size_t(i) + 1;
        }
    }
    std::vector<size_t> open;
    for (size_t k = 0; k < left; ++k) {
        const size_t i = (start + k) % left;
        if (!ring[i].up) {
            open.push_back(i);
        } else if (!open.empty()) {
            pairs.push_back({ring[i].use, ring[open.back()].use});
            open.pop_back();
        }
    }
}

// Around an edge used by more than two faces, each face pairs with its
// neighbour on the side of its own solid, so that shells that only touch
// there stay apart.
void pairAroundEdge(const Mesh& m, const std::vector<uint32_t>& shell, const EdgeUse* uses, size_t n,
                    std::vector<std::pair<size_t, size_t>>& pairs)
{
    ShellCounts count = pairWithinShells(shell, uses, n, pairs);
    pairAsBrackets(ringAroundEdge(m, shell, uses, n, count), pairs);
}

// Every use of an edge by a face, grouped by edge, then by face: counted out
// by lower vertex in face order into `start` (where each lower vertex's uses
// begin), then each vertex's few sorted by higher vertex. A use is its
// higher vertex, then its corner face * 3 + k: the edge runs from corner k to
// corner k + 1.
std::vector<uint64_t> edgeUsesByEdge(const Mesh& m, std::vector<uint32_t>& start)
{
    const uint32_t nf = uint32_t(m.triangles.size());
    start.assign(m.vertices.size() + 1, 0);
    for (const Face& f : m.triangles)
        for (int k = 0; k < 3; ++k) ++start[std::min(f[k], f[(k + 1) % 3]) + 1];
    for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    std::vector<uint64_t> uses(size_t(nf) * 3);
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < nf; ++i)
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t a = m.triangles[i][k], b = m.triangles[i][(k + 1) % 3];
                uses[next[std::min(a, b)]++] = uint64_t(std::max(a, b)) << 32 | (i * 3 + k);
            }
    }
    for (size_t v = 0; v + 1 < start.size(); ++v) {
        uint64_t* first = uses.data() + start[v];
        uint64_t* last = uses.data() + start[v + 1];
        if (last - first <= kInsertionSortMax) {
            for (uint64_t* i = first + 1; i < last; ++i)
                for (uint64_t* j = i; j > first && *j < j[-1]; --j) std::swap(*j, j[-1]);
        } else {
            std::sort(first, last);
        }
    }
    return uses;
}

// u runs a -> b, v runs b -> a: their corners at a belong together, and at b.
void joinAcross(DisjointSets& corners, const EdgeUse& u, const EdgeUse& v)
{
    corners.join(u.face * 3 + u.k, v.face * 3 + (v.k + 1) % 3);
    corners.join(u.face * 3 + (u.k + 1) % 3, v.face * 3 + v.k);
}

// Joins the corners of the faces paired across each edge into fans; returns
// the edges not used once each way.
uint64_t joinFans(const Mesh& m, const std::vector<uint32_t>& shell, const std::vector<uint32_t>& start,
                  const std::vector<uint64_t>& uses, DisjointSets& corners)
{
    corners.parent.resize(m.triangles.size() * 3);
    std::iota(corners.parent.begin(), corners.parent.end(), 0u);
    std::vector<EdgeUse> edge;
    std::vector<std::pair<size_t, size_t>> pairs;
    uint64_t badEdges = 0;
    for (uint32_t lo = 0; lo + 1 < start.size(); ++lo)
        for (uint32_t i = start[lo], j = i; i < start[lo + 1]; i = j) {
            edge.clear();
            size_t up = 0;
            const uint32_t hi = uint32_t(uses[i] >> 32);
            for (; j < start[lo + 1] && uint32_t(uses[j] >> 32) == hi; ++j) {
                const uint32_t face = uint32_t(uses[j]) / 3;
                const uint8_t k = uint8_t(uint32_t(uses[j]) % 3);
                edge.push_back({edgeKey(lo, hi), face, k, m.triangles[face][k] == lo});
                up += edge.back().up;
            }
            const size_t n = edge.size();
            if (up != 1 || n != 2)
                badEdges += (up > 0) + (up < n);
            if (n == 2 && up == 1) {
                joinAcross(corners, edge[0], edge[1]);
            } else if (n > 2) {
                pairs.clear();
                pairAroundEdge(m, shell, edge.data(), n, pairs);
                // Faces left over stay open there; joining them to the others
                // would tie shells together at every point of the edge.
                for (const auto& [a, b] : pairs) joinAcross(corners, edge[a], edge[b]);
            }
        }
    return badEdges;
}

// A point is pinched where its corners fall into more than one fan.
bool anyPinch(const Mesh& m, const DisjointSets& corners, std::vector<char>& kept)
{
    kept.assign(m.vertices.size(), 0);
    for (const Face& f : m.triangles)
        for (uint32_t v : f) kept[v] = 1;
    size_t fans = 0;
    for (uint32_t c = 0; c < corners.parent.size(); ++c) fans += corners.parent[c] == c;
    return fans != size_t(std::count(kept.begin(), kept.end(), 1));
}

// The first fan found at a point keeps its vertex; every other fan gets a
// new one. Returns, for every new vertex, the one it was split from.
std::vector<uint32_t> splitFans(Mesh& m, Scratch& s)
{
    const uint32_t nf = uint32_t(m.triangles.size());
    std::vector<uint32_t>& vertexOfRoot = s.count;
    vertexOfRoot.assign(nf * 3, kNone);
    std::vector<char>& kept = s.flags;
    kept.assign(m.vertices.size(), 0);
    std::vector<uint32_t> origin;
    std::vector<Face> faces = m.triangles;
    for (uint32_t c = 0; c < nf * 3; ++c) {
        const uint32_t root = s.corners.find(c);
        uint32_t& id = vertexOfRoot[root];
        if (id == kNone) {
            const uint32_t v = m.triangles[c / 3][c % 3];
            if (!kept[v]) {
                kept[v] = 1;
                id = v;
            } else {
                id = uint32_t(m.vertices.size());
                m.vertices.push_back(m.vertices[v]);
                origin.push_back(v);
            }
        }
        faces[c / 3][c % 3] = id;
    }
    m.triangles = std::move(faces);
    return origin;
}

// The vertices that move, each with its faces in face order and its pull:
// every fan at a split point, the first one too.
struct MovingFans {
    std::vector<uint32_t> slot;         // by vertex; kNone for a vertex that stays
    std::vector<uint32_t> start, faces; // a slot's faces are faces[start[k] .. start[k + 1])
    std::vector<Vec3> pull;             // by slot: the sum of the fan's face normals
};

MovingFans movingFans(const Mesh& m, const std::vector<uint32_t>& origin, uint32_t firstNew)
{
    MovingFans r;
    r.slot.assign(m.vertices.size(), kNone);
    uint32_t moving = 0;
    for (uint32_t i = 0; i < origin.size(); ++i) r.slot[origin[i]] = 0;
    for (uint32_t v = 0; v < m.vertices.size(); ++v)
        if (r.slot[v] == 0 || v >= firstNew)
            r.slot[v] = moving++;
    r.start.assign(moving + 1, 0);
    for (const Face& f : m.triangles)
        for (uint32_t v : f)
            if (r.slot[v] != kNone)
                ++r.start[r.slot[v] + 1];
    for (uint32_t k = 0; k < moving; ++k) r.start[k + 1] += r.start[k];
    r.faces.resize(r.start.back());
    r.pull.resize(moving);
    std::vector<uint32_t> next(r.start.begin(), r.start.end() - 1);
    for (uint32_t i = 0; i < m.triangles.size(); ++i)
        for (uint32_t v : m.triangles[i])
            if (r.slot[v] != kNone) {
                r.pull[r.slot[v]] = r.pull[r.slot[v]] + faceNormal(m.vertices, m.triangles[i]);
                r.faces[next[r.slot[v]]++] = i;
            }
    return r;
}

// Pulls vertex v into its fan's solid, halving the pull while a face of the
// fan would turn over; it stays where it was when none is small enough.
void pullIntoFan(Mesh& m, const std::vector<Vec3>& before, uint32_t v, std::span<const uint32_t> fan, Vec3 dir)
{
    if (zeroArea(dir)) {
        // Faces facing every way: towards the middle of the fan instead.
        for (uint32_t f : fan)
            for (uint32_t w : m.triangles[f]) dir = dir + (before[w] - before[v]);
    }
    const double len = std::sqrt(dot(dir, dir));
    if (!(len > 0))
        return;
    dir = (1 / len) * dir;
    for (double pull = kPull; pull >= kMinPull; pull /= 2) {
        m.vertices[v] = asFloat(before[v] + pull * dir);
        bool upright = !(m.vertices[v] == before[v]);
        for (size_t k = 0; upright && k < fan.size(); ++k) {
            const Face& f = m.triangles[fan[k]];
            const Vec3 now = faceNormal(m.vertices, f);
            upright = !zeroArea(now) && dot(now, faceNormal(before, f)) > 0;
        }
        if (upright)
            break;
        m.vertices[v] = before[v];
    }
}

// Splits every point where faces meet that no paired edge connects (shells
// touching along an edge or at a corner) into one vertex per fan, and pulls
// each fan's vertex into its own solid. Returns false when nothing was split;
// `badEdges` is then countBadEdges of the mesh.
bool splitPinches(Mesh& m, const std::vector<uint32_t>& shell, Scratch& s, uint64_t& badEdges)
{
    {
        const std::vector<uint64_t> uses = edgeUsesByEdge(m, s.count);
        badEdges = joinFans(m, shell, s.count, uses, s.corners);
    }
    // Most meshes have no pinch: count before building anything.
    if (!anyPinch(m, s.corners, s.flags))
        return false;
    const uint32_t firstNew = uint32_t(m.vertices.size());
    const std::vector<uint32_t> origin = splitFans(m, s);
    const MovingFans fans = movingFans(m, origin, firstNew);
    const std::vector<Vec3> before = m.vertices;
    for (uint32_t v = 0; v < m.vertices.size(); ++v) {
        if (fans.slot[v] == kNone)
            continue;
        const uint32_t k = fans.slot[v];
        const std::span<const uint32_t> fan(fans.faces.data() + fans.start[k], fans.faces.data() + fans.start[k + 1]);
        pullIntoFan(m, before, v, fan, -1.0 * fans.pull[k]);
    }
    return true;
}

} // namespace

WrittenMesh writtenMesh(const Mesh& mesh)
{
    WrittenMesh out;
    Mesh& m = out.mesh;
    m.vertices.reserve(mesh.vertices.size());
    for (const Vec3& v : mesh.vertices) m.vertices.push_back(asFloat(v));
    const size_t n = mesh.vertices.size();
    m.triangles.reserve(mesh.triangles.size());
    for (const Face& f : mesh.triangles)
        if (f[0] < n && f[1] < n && f[2] < n)
            m.triangles.push_back(f);
    // Shells as they are in memory, before any point is shared.
    DisjointSets joined(n);
    for (const Face& f : m.triangles) {
        joined.join(f[0], f[1]);
        joined.join(f[1], f[2]);
    }
    std::vector<uint32_t> shell;
    shell.reserve(m.triangles.size());
    for (const Face& f : m.triangles) shell.push_back(joined.find(f[0]));
    Scratch s;
    uint64_t badEdges = 0;
    bool counted = false;   // badEdges holds for the faces as they are
    bool flat = false;      // flips may have made new pairs to drop
    for (int round = 0;; ++round) {
        weld(m, s);
        dropVanished(m, shell, s);
        const Findings found = inspect(m);
        flat = found.flat;
        const bool collapsed = (found.shortEdge && collapseShortEdges(m)) || (flat && mendFlatTriangles(m));
        if (round == kMaxRounds)
            break;
        if (!collapsed && !splitPinches(m, shell, s, badEdges)) {
            counted = true;
            break;
        }
    }
    // A last collapse or split leaves points to join. Without them, the
    // weld only renumbers, and the faces were dropped from already.
    const bool merged = weld(m, s);
    if (counted && !merged && !flat) {
        out.badEdges = badEdges;
        return out;
    }
    const bool dropped = dropVanished(m, shell, s);
    out.badEdges = counted && !merged && !dropped ? badEdges : countBadEdges(m);
    return out;
}

uint64_t writtenBadEdges(const Mesh& mesh)
{
    Mesh m;
    m.vertices.reserve(mesh.vertices.size());
    for (const Vec3& v : mesh.vertices) m.vertices.push_back(asFloat(v));
    const size_t n = mesh.vertices.size();
    // Corners past the end are left out, as writtenMesh leaves them.
    for (const Face& f : mesh.triangles)
        if (f[0] < n && f[1] < n && f[2] < n)
            m.triangles.push_back(f);
    Scratch s;
    weld(m, s);
    return countBadEdges(m);
}

Mesh weldTriangles(const std::vector<Tri>& triangles)
{
    Mesh m;
    m.vertices.reserve(triangles.size() * 3);
    for (const Tri& t : triangles) {
        const uint32_t i = uint32_t(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {t.a, t.b, t.c});
        m.triangles.push_back({i, i + 1, i + 2});
    }
    Scratch s;
    weld(m, s);
    return m;
}

} // namespace cvl
