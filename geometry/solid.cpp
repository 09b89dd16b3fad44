// Solids as closed CGAL surface meshes over the inexact-constructions kernel,
// which is safe on separate data from several threads. Booleans run on
// copies, since corefinement refines its inputs. Clipping by a box is done
// here plane by plane: corefinement against a plane leaves the cut points
// off the plane by rounding, and later booleans then see self-intersections.
#include "geometry/solid.h"
#include "geometry/solid_internal.h"

#include "geometry/angles.h"
#include "geometry/mesh_ops.h"
#include "geometry/triangulate.h"
#include "geometry/vec3_math.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace cvl {
// Where the two surfaces of the boolean that runs on this thread overlap, and
// how many of corefinement's boxes it has made.
struct BooleanBoxes {
    CGAL::Bbox_3 common;
    bool running = false;
    std::size_t made = 0;
};
inline thread_local BooleanBoxes booleanBoxes;
// Far beyond any board, and exact for every box number added to it.
constexpr double kBoxParking = 1125899906842624.0;   // 2^50
} // namespace cvl

// Corefinement tells apart face and edge boxes with equal bounds by their
// addresses, and the two kinds sit in separate heap blocks: the order in which
// crossings were met, and with it the triangles and even a few points of a
// boolean's result, followed the heap layout and the threads' timing. Boxes
// numbered as they are made compare the same way in every run.
// It also boxes every face and edge of both surfaces and sweeps them all
// along x: a small cutter's boxes met most of a piece's in x alone. A box
// outside the surfaces' common bounds can meet nothing of the other surface,
// so it is parked far away, each at its own point, where it meets nothing
// at all; the boxes that can meet keep their bounds and their order.
namespace CGAL::Box_intersection_d {
using PlainHalfedgeBox = Box_with_info_d<double, 3, SM_Halfedge_index, ID_NONE>;
template <>
class Box_with_info_d<double, 3, SM_Halfedge_index, ID_FROM_BOX_ADDRESS> : public PlainHalfedgeBox {
public:
    Box_with_info_d(const Bbox_3& b, SM_Halfedge_index h) : PlainHalfedgeBox(b, h), number(cvl::booleanBoxes.made++)
    {
        if (cvl::booleanBoxes.running && !do_overlap(b, cvl::booleanBoxes.common)) {
            const double at = cvl::kBoxParking + double(number);
            bbx = Bbox_3(at, at, at, at, at, at);
        }
    }
    std::size_t id() const { return number; }

private:
    std::size_t number;
};
} // namespace CGAL::Box_intersection_d

namespace cvl {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point3 = K::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point3>;
namespace PMP = CGAL::Polygon_mesh_processing;

struct SolidSurface {
    SurfaceMesh mesh;
    CGAL::Bbox_3 bounds;
};

namespace {

// CGAL's own failures (a broken precondition, a self-intersection found by
// corefinement) mean "no result" to the callers; anything else, out of
// memory above all, goes on to the job's one handler.
template <class T, class Fn>
T unlessCgalFails(T fallback, Fn&& fn)
{
    try {
        return fn();
    } catch (const CGAL::Failure_exception&) {
    } catch (const PMP::Corefinement::Self_intersection_exception&) {
    } catch (const PMP::Corefinement::Triple_intersection_exception&) {
    }
    return fallback;
}

uint64_t edgeKey(uint32_t from, uint32_t to)
{
    return (uint64_t(from) << 32) | to;
}

// Corner c = 3t + k of triangle t starts its directed edge tri[k] -> tri[k + 1].
uint32_t edgeFrom(const Mesh& mesh, size_t c)
{
    return mesh.triangles[c / 3][c % 3];
}

uint32_t edgeTo(const Mesh& mesh, size_t c)
{
    return mesh.triangles[c / 3][(c % 3 + 1) % 3];
}

// The directed edges leaving each vertex, sorted by their end vertex and then
// by corner, so that an edge and its reverse are found by a short search.
// Each is stored as end << 32 | corner: the search reads one array, not the
// triangles.
struct EdgeIndex {
    std::vector<uint32_t> start;   // per vertex, into edges; one more at the end
    std::vector<uint64_t> edges;
};

uint32_t edgeEnd(uint64_t e)
{
    return uint32_t(e >> 32);
}

uint32_t edgeCorner(uint64_t e)
{
    return uint32_t(e);
}

// The mesh's indices must be in range.
EdgeIndex indexEdges(const Mesh& mesh)
{
    const size_t n = mesh.vertices.size(), corners = mesh.triangles.size() * 3;
    EdgeIndex index;
    index.start.assign(n + 1, 0);
    for (size_t c = 0; c < corners; ++c)
        ++index.start[edgeFrom(mesh, c) + 1];
    for (size_t v = 0; v < n; ++v)
        index.start[v + 1] += index.start[v];
    index.edges.resize(corners);
    std::vector<uint32_t> fill(index.start.begin(), index.start.end() - 1);
    for (size_t c = 0; c < corners; ++c)
        index.edges[fill[edgeFrom(mesh, c)]++] = (uint64_t(edgeTo(mesh, c)) << 32) | c;
    // Most vertices have a handful of edges: an insertion sort needs no buffer.
    for (size_t v = 0; v < n; ++v) {
        uint64_t* first = index.edges.data() + index.start[v];
        uint64_t* last = index.edges.data() + index.start[v + 1];
        if (last - first > 32) {
            std::sort(first, last);
            continue;
        }
        for (uint64_t* i = first + 1; i < last; ++i)
            for (uint64_t* j = i; j > first && j[0] < j[-1]; --j)
                std::swap(j[0], j[-1]);
    }
    return index;
}

// The directed edges from -> to.
std::pair<const uint64_t*, const uint64_t*> edgesBetween(const EdgeIndex& index, uint32_t from, uint32_t to)
{
    const uint64_t* first = index.edges.data() + index.start[from];
    const uint64_t* last = index.edges.data() + index.start[from + 1];
    first = std::lower_bound(first, last, uint64_t(to) << 32);
    last = std::upper_bound(first, last, (uint64_t(to) << 32) | 0xffffffffu);
    return {first, last};
}

CGAL::Bbox_3 meshBox(const SurfaceMesh& mesh)
{
    CGAL::Bbox_3 box;
    for (auto v : mesh.vertices())
        box += mesh.point(v).bbox();
    return box;
}

// Takes ownership of a closed surface; no faces gives the empty solid.
Solid wrap(SurfaceMesh&& mesh)
{
    if (mesh.number_of_faces() == 0)
        return {};
    if (mesh.has_garbage())
        mesh.collect_garbage();
    if (!CGAL::is_triangle_mesh(mesh))
        PMP::triangulate_faces(mesh);
    auto surface = std::make_shared<SolidSurface>();
    surface->bounds = meshBox(mesh);
    surface->mesh = std::move(mesh);
    return {std::move(surface)};
}

bool finiteVertices(const Mesh& mesh)
{
    for (const Vec3& v : mesh.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    return true;
}

bool indicesInRange(const Mesh& mesh)
{
    const size_t n = mesh.vertices.size();
    for (const auto& tri : mesh.triangles)
        if (tri[0] >= n || tri[1] >= n || tri[2] >= n)
            return false;
    return true;
}

// The topological test on a mesh whose coordinates are finite and indices in
// range: every directed edge paired with exactly one opposite. Both vertices
// of every unpaired edge go to `open`; the corner that starts each edge's
// partner to `opposite`, complete when the mesh passes.
SolidStatus checkEdges(const Mesh& mesh, const EdgeIndex& index, std::vector<uint32_t>* open,
                       std::vector<uint32_t>* opposite)
{
    if (opposite)
        opposite->resize(mesh.triangles.size() * 3);
    SolidStatus status = SolidStatus::Ok;
    const uint32_t n = uint32_t(mesh.vertices.size());
    for (uint32_t from = 0; from < n; ++from) {
        const uint64_t* last = index.edges.data() + index.start[from + 1];
        for (const uint64_t* at = index.edges.data() + index.start[from]; at != last;) {
            const uint32_t to = edgeEnd(*at);
            const uint64_t* next = at + 1;
            while (next != last && edgeEnd(*next) == to)
                ++next;
            const auto [rf, rl] = edgesBetween(index, to, from);
            if (next - at != 1 || from == to || rl - rf != 1) {
                status = SolidStatus::NotManifold;
                if (!open)
                    return status;
                open->push_back(from);
                open->push_back(to);
            } else if (opposite) {
                (*opposite)[edgeCorner(*at)] = edgeCorner(*rf);
            }
            at = next;
        }
    }
    return status;
}

SolidStatus checkMesh(const Mesh& mesh, std::vector<uint32_t>* open, std::vector<uint32_t>* opposite)
{
    if (!finiteVertices(mesh))
        return SolidStatus::NonFiniteVertex;
    if (!indicesInRange(mesh))
        return SolidStatus::VertexOutOfBounds;
    return checkEdges(mesh, indexEdges(mesh), open, opposite);
}

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// Welds coincident vertices among `open` (within the rounding of the mesh's
// scale); returns whether any index changed.
bool weldOpen(Mesh& mesh, std::vector<uint32_t> open)
{
    std::sort(open.begin(), open.end());
    open.erase(std::unique(open.begin(), open.end()), open.end());
    double scale = 0;
    for (const Vec3& v : mesh.vertices)
        scale = std::max({scale, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    const double tol = scale * 1e-12;
    const auto& p = mesh.vertices;
    std::sort(open.begin(), open.end(), [&](uint32_t a, uint32_t b) { return p[a].x < p[b].x; });
    std::vector<uint32_t> parent(p.size());
    std::iota(parent.begin(), parent.end(), 0u);
    bool changed = false;
    for (size_t i = 0; i < open.size(); ++i) {
        const Vec3& a = p[open[i]];
        for (size_t j = i + 1; j < open.size() && p[open[j]].x - a.x <= tol; ++j) {
            const Vec3& b = p[open[j]];
            if (std::abs(b.y - a.y) > tol || std::abs(b.z - a.z) > tol)
                continue;
            uint32_t ra = findRoot(parent, open[i]), rb = findRoot(parent, open[j]);
            if (ra == rb)
                continue;
            parent[std::max(ra, rb)] = std::min(ra, rb);
            changed = true;
        }
    }
    if (!changed)
        return false;
    for (auto& tri : mesh.triangles)
        for (auto& i : tri)
            i = findRoot(parent, i);
    return true;
}

// Builds the surface of a closed mesh whose corner c starts the edge that
// the corner opposite[c] starts the reverse of. A vertex where several fans
// of triangles meet only at a point gets one copy per fan, since the
// surface mesh holds manifold vertices only. The halfedges are linked
// directly from the paired edges, numbered as adding the faces one by one
// would number them.
SurfaceMesh buildSurface(const Mesh& mesh, const std::vector<uint32_t>& opposite)
{
    const size_t corners = mesh.triangles.size() * 3;
    auto nextCorner = [](size_t c) { return c - c % 3 + (c % 3 + 1) % 3; };

    std::vector<uint32_t> cornerVertex(corners, UINT32_MAX);
    uint32_t count = 0;
    std::vector<uint32_t> source;   // input vertex of each surface vertex
    for (size_t c0 = 0; c0 < corners; ++c0) {
        if (cornerVertex[c0] != UINT32_MAX)
            continue;
        const uint32_t v = edgeFrom(mesh, c0);
        const uint32_t id = count++;
        source.push_back(v);
        // Round the fan of v: its edge v -> w is paired with w -> v, which
        // ends at v's corner in the next triangle.
        for (size_t c = c0; cornerVertex[c] == UINT32_MAX; c = nextCorner(opposite[c]))
            cornerVertex[c] = id;
    }

    using VI = SurfaceMesh::Vertex_index;
    using HI = SurfaceMesh::Halfedge_index;
    using FI = SurfaceMesh::Face_index;
    // Sized at once and linked in place: adding elements one by one costs a
    // call per property for each.
    SurfaceMesh out;
    out.resize(count, corners / 2, mesh.triangles.size());
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3& p = mesh.vertices[source[i]];
        out.point(VI(i)) = Point3(p.x, p.y, p.z);
    }
    std::vector<HI> halfedge(corners);
    std::vector<bool> made(corners);
    uint32_t edges = 0;
    for (size_t c = 0; c < corners; ++c) {
        if (made[c])
            continue;
        const HI h{2 * edges++};
        out.set_target(h, VI(cornerVertex[nextCorner(c)]));
        out.set_target(out.opposite(h), VI(cornerVertex[c]));
        halfedge[c] = h;
        halfedge[opposite[c]] = out.opposite(h);
        made[c] = made[opposite[c]] = true;
    }
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const FI f{uint32_t(t)};
        for (size_t c = 3 * t; c < 3 * t + 3; ++c) {
            out.set_face(halfedge[c], f);
            out.set_next(halfedge[c], halfedge[nextCorner(c)]);
            out.set_halfedge(VI(cornerVertex[nextCorner(c)]), halfedge[c]);
        }
        out.set_halfedge(f, halfedge[3 * t + 2]);
    }
    return out;
}

template <class F>
Solid transformSolid(const Solid& solid, F f)
{
    if (isEmpty(solid))
        return {};
    SurfaceMesh mesh = solid.surface->mesh;
    for (auto v : mesh.vertices())
        mesh.point(v) = f(mesh.point(v));
    return wrap(std::move(mesh));
}

// Inside tests of the solid library draw random rays from a per-thread
// generator seeded by the clock; a fixed seed per operation keeps results
// the same from run to run and from thread to thread.
void fixRandom()
{
    CGAL::get_default_random() = CGAL::Random(20240611);
}

// An axis-aligned half-space: keeps sign * (coordinate - value) < 0.
struct Cut {
    int axis;
    double value, sign;
};

double coord(const Vec3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The points where edges cross the plane of a cut, each made once: new
// points get the plane's coordinate exactly, and a vertex on the plane gets
// a copy there.
struct PlaneCrossings {
    Mesh& mesh;
    const Cut& cut;
    std::vector<double> d;                                  // signed distance of each first vertex
    std::vector<uint32_t> copy;                             // a vertex's copy on the plane
    std::vector<std::pair<uint64_t, uint32_t>> crossings;   // sorted by edge

    PlaneCrossings(Mesh& m, const Cut& c) : mesh(m), cut(c), d(m.vertices.size()), copy(m.vertices.size(), UINT32_MAX)
    {
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = cut.sign * (coord(mesh.vertices[i], cut.axis) - cut.value);
    }

    uint32_t onPlane(Vec3 p)
    {
        (cut.axis == 0 ? p.x : cut.axis == 1 ? p.y : p.z) = cut.value;
        mesh.vertices.push_back(p);
        return uint32_t(mesh.vertices.size() - 1);
    }

    // Where the edge from kept vertex `in` to cut-away vertex `out` meets the plane.
    uint32_t at(uint32_t in, uint32_t out)
    {
        if (d[out] == 0) {
            if (copy[out] == UINT32_MAX)
                copy[out] = onPlane(mesh.vertices[out]);
            return copy[out];
        }
        const uint64_t key = edgeKey(std::min(in, out), std::max(in, out));
        auto it = std::lower_bound(crossings.begin(), crossings.end(), std::make_pair(key, 0u));
        if (it != crossings.end() && it->first == key)
            return it->second;
        const Vec3 a = mesh.vertices[in], b = mesh.vertices[out];
        const double t = d[in] / (d[in] - d[out]);
        const uint32_t v = onPlane({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        crossings.insert(it, {key, v});
        return v;
    }
};

// The triangles, or their parts, on the kept side of the cut; the points
// where they cross the plane are added to the mesh.
std::vector<std::array<uint32_t, 3>> keptSide(Mesh& mesh, const Cut& cut)
{
    PlaneCrossings crossing(mesh, cut);
    const std::vector<double>& d = crossing.d;
    std::vector<std::array<uint32_t, 3>> kept;
    kept.reserve(mesh.triangles.size());
    for (const auto& tri : mesh.triangles) {
        const bool in[3] = {d[tri[0]] < 0, d[tri[1]] < 0, d[tri[2]] < 0};
        if (in[0] && in[1] && in[2]) {
            kept.push_back(tri);
            continue;
        }
        if (!in[0] && !in[1] && !in[2])
            continue;
        uint32_t poly[4];
        int m = 0;
        for (int k = 0; k < 3; ++k) {
            const int l = (k + 1) % 3;
            if (in[k])
                poly[m++] = tri[k];
            if (in[k] != in[l]) {
                const uint32_t v = in[k] ? crossing.at(tri[k], tri[l]) : crossing.at(tri[l], tri[k]);
                if (m == 0 || poly[m - 1] != v)
                    poly[m++] = v;
            }
        }
        if (m > 1 && poly[m - 1] == poly[0])
            --m;
        for (int k = 1; k + 1 < m; ++k)
            kept.push_back({poly[0], poly[k], poly[k + 1]});
    }
    return kept;
}

// Edges of a sliver may cross the plane at the very same point: one vertex
// there, and the triangles that collapse with it go. The points from `n` on
// are the new ones; the result becomes the mesh's triangles.
void keepMerged(Mesh& mesh, size_t n, std::vector<std::array<uint32_t, 3>>& kept)
{
    std::vector<uint32_t> fresh(mesh.vertices.size() - n), same(mesh.vertices.size());
    std::iota(fresh.begin(), fresh.end(), uint32_t(n));
    std::iota(same.begin(), same.end(), 0u);
    auto less = [&](uint32_t a, uint32_t b) {
        const Vec3 &p = mesh.vertices[a], &q = mesh.vertices[b];
        return std::tie(p.x, p.y, p.z, a) < std::tie(q.x, q.y, q.z, b);
    };
    std::sort(fresh.begin(), fresh.end(), less);
    for (size_t i = 1; i < fresh.size(); ++i) {
        const Vec3 &p = mesh.vertices[fresh[i]], &q = mesh.vertices[fresh[i - 1]];
        if (p.x == q.x && p.y == q.y && p.z == q.z)
            same[fresh[i]] = same[fresh[i - 1]];
    }
    mesh.triangles.clear();
    for (auto t : kept) {
        for (auto& i : t)
            i = same[i];
        if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0])
            mesh.triangles.push_back(t);
    }
}

// The edges without a partner, (from, to) sorted by from, in a closed mesh
// just cut: only edges between two of the cut's points (those from
// `firstNew` on) can have lost their partner, so only those are sorted.
std::vector<std::pair<uint32_t, uint32_t>> unpairedEdges(const Mesh& mesh, uint32_t firstNew)
{
    std::vector<uint64_t> edges;
    for (const auto& t : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = t[k], to = t[(k + 1) % 3];
            if (from >= firstNew && to >= firstNew)
                edges.push_back(edgeKey(from, to));
        }
    std::sort(edges.begin(), edges.end());
    std::vector<std::pair<uint32_t, uint32_t>> open;
    for (uint64_t e : edges) {
        const uint32_t from = uint32_t(e >> 32), to = uint32_t(e);
        if (!std::binary_search(edges.begin(), edges.end(), edgeKey(to, from)))
            open.push_back({from, to});
    }
    return open;
}

// Follows the open edges round their closed rings, in the plane's (u, w)
// coordinates, with each ring point's vertex in `ringVertex`; false where a
// ring does not close.
bool capRings(const Mesh& mesh, const std::vector<std::pair<uint32_t, uint32_t>>& open, int u, int w,
              std::vector<std::vector<Point2>>& rings, std::vector<uint32_t>& ringVertex)
{
    std::vector<bool> used(open.size(), false);
    for (size_t s0 = 0; s0 < open.size(); ++s0) {
        if (used[s0])
            continue;
        std::vector<Point2> ring;
        size_t e = s0;
        while (true) {
            used[e] = true;
            const Vec3& p = mesh.vertices[open[e].first];
            ring.push_back({coord(p, u), coord(p, w)});
            ringVertex.push_back(open[e].first);
            const uint32_t next = open[e].second;
            if (next == open[s0].first)
                break;
            auto it = std::lower_bound(open.begin(), open.end(), std::make_pair(next, 0u));
            while (it != open.end() && it->first == next && used[it - open.begin()])
                ++it;
            if (it == open.end() || it->first != next)
                return false;
            e = size_t(it - open.begin());
        }
        rings.push_back(std::move(ring));
    }
    return true;
}

// Cuts a closed mesh by the plane of `cut` and closes the cut with a flat cap.
// New points get the plane's coordinate exactly, so the cap is flat and
// meets the neighbouring solids without gaps. A vertex on the plane counts
// as cut away; the kept triangles then end on a copy of it. Returns false
// when the cap cannot be closed.
bool cutMesh(Mesh& mesh, const Cut& cut)
{
    const size_t n = mesh.vertices.size();
    std::vector<std::array<uint32_t, 3>> kept = keptSide(mesh, cut);
    keepMerged(mesh, n, kept);
    if (mesh.triangles.empty())
        return true;

    // The cap: the kept edges without a partner lie on the plane and form
    // closed rings; triangulate them and turn the cap to face the cut side.
    const std::vector<std::pair<uint32_t, uint32_t>> open = unpairedEdges(mesh, uint32_t(n));
    if (open.empty())
        return true;
    const int u = (cut.axis + 1) % 3, w = (cut.axis + 2) % 3;   // (u, w, axis) right-handed
    std::vector<std::vector<Point2>> rings;
    std::vector<uint32_t> ringVertex;
    if (!capRings(mesh, open, u, w, rings, ringVertex))
        return false;
    const auto caps = triangulatePolygon(rings);
    if (caps.empty())
        return false;
    for (const auto& t : caps) {
        const uint32_t a = ringVertex[t[0]], b = ringVertex[t[1]], c = ringVertex[t[2]];
        if (cut.sign > 0)
            mesh.triangles.push_back({a, b, c});
        else
            mesh.triangles.push_back({a, c, b});
    }
    return true;
}

// The cuts of the box (x0, y0, z0)-(x1, y1, z1) whose planes the bounds
// cross: planes the solid does not cross are skipped.
std::vector<Cut> crossingCuts(const Vec3& lo, const Vec3& hi, double x0, double y0, double z0, double x1, double y1,
                              double z1)
{
    std::vector<Cut> cuts;
    if (lo.x < x0) cuts.push_back({0, x0, -1});
    if (hi.x > x1) cuts.push_back({0, x1, 1});
    if (lo.y < y0) cuts.push_back({1, y0, -1});
    if (hi.y > y1) cuts.push_back({1, y1, 1});
    if (lo.z < z0) cuts.push_back({2, z0, -1});
    if (hi.z > z1) cuts.push_back({2, z1, 1});
    return cuts;
}

// The cuts in turn, stopping once nothing is left; false when a cap cannot
// be closed.
bool cutAll(Mesh& mesh, const std::vector<Cut>& cuts)
{
    for (const Cut& cut : cuts) {
        if (!cutMesh(mesh, cut))
            return false;
        if (mesh.triangles.empty())
            return true;
    }
    return true;
}

enum class Op { Union, Difference, Intersection };

// Dense ranks of the points in x, y, z order: equal points share a rank,
// so comparing ranks compares the points.
std::vector<uint32_t> xyzRanks(const std::vector<Vec3>& p)
{
    std::vector<uint32_t> order(p.size()), rank(p.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return lessXyz(p[a], p[b]); });
    uint32_t r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && lessXyz(p[order[i - 1]], p[order[i]]))
            ++r;
        rank[order[i]] = r;
    }
    return rank;
}

// The triangles ordered by their corners' points, each starting at its
// least corner, and the points numbered as those triangles first use them.
// Triangle i of `mesh` is triangle from[i] of the input turned left by
// turn[i] corners.
struct CanonicalMesh {
    Mesh mesh;
    std::vector<uint32_t> from;
    std::vector<uint8_t> turn;
};

CanonicalMesh canonicalMesh(const Mesh& mesh)
{
    const std::vector<uint32_t> rank = xyzRanks(mesh.vertices);
    struct Keyed {
        std::array<uint32_t, 3> ranks;
        uint32_t tri;
        uint8_t turn;
    };
    std::vector<Keyed> keyed(mesh.triangles.size());
    for (uint32_t t = 0; t < keyed.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        const std::array<uint32_t, 3> r{rank[tri[0]], rank[tri[1]], rank[tri[2]]};
        const uint8_t k = uint8_t(std::min_element(r.begin(), r.end()) - r.begin());
        keyed[t] = {{r[k], r[(k + 1) % 3], r[(k + 2) % 3]}, t, k};
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.ranks < b.ranks; });
    CanonicalMesh out;
    out.mesh.vertices.reserve(mesh.vertices.size());
    out.mesh.triangles.reserve(keyed.size());
    out.from.reserve(keyed.size());
    out.turn.reserve(keyed.size());
    std::vector<uint32_t> number(mesh.vertices.size(), UINT32_MAX);
    for (const Keyed& k : keyed) {
        const auto& tri = mesh.triangles[k.tri];
        std::array<uint32_t, 3> t{tri[k.turn], tri[(k.turn + 1) % 3], tri[(k.turn + 2) % 3]};
        for (uint32_t& v : t) {
            if (number[v] == UINT32_MAX) {
                number[v] = uint32_t(out.mesh.vertices.size());
                out.mesh.vertices.push_back(mesh.vertices[v]);
            }
            v = number[v];
        }
        out.mesh.triangles.push_back(t);
        out.from.push_back(k.tri);
        out.turn.push_back(k.turn);
    }
    return out;
}

// A triangulated surface as an indexed mesh, with the halfedge that starts
// at each corner: corner c = 3t + k of face t.
Mesh meshWithHalfedges(const SurfaceMesh& m, std::vector<SurfaceMesh::Halfedge_index>& halfedges)
{
    Mesh out;
    out.vertices.reserve(m.number_of_vertices());
    for (auto v : m.vertices()) {
        const Point3& p = m.point(v);
        out.vertices.push_back({p.x(), p.y(), p.z()});
    }
    out.triangles.reserve(m.number_of_faces());
    halfedges.clear();
    halfedges.reserve(3 * m.number_of_faces());
    for (auto f : m.faces()) {
        // Corner k is the end of the k-th halfedge round the face, and
        // starts the next one.
        auto h = m.halfedge(f);
        std::array<uint32_t, 3> tri{};
        for (int k = 0; k < 3; ++k, h = m.next(h))
            tri[k] = uint32_t(m.target(h).idx());
        for (int k = 0; k < 3; ++k, h = m.next(h))
            halfedges.push_back(m.next(h));
        out.triangles.push_back(tri);
    }
    return out;
}

// Whether some directed edge is used twice, or runs from a point to itself.
bool repeatsAnEdge(const Mesh& mesh)
{
    const size_t n = mesh.vertices.size(), corners = mesh.triangles.size() * 3;
    std::vector<uint32_t> start(n + 1, 0), to(corners);
    for (size_t c = 0; c < corners; ++c)
        ++start[edgeFrom(mesh, c) + 1];
    for (size_t v = 0; v < n; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t c = 0; c < corners; ++c)
        to[fill[edgeFrom(mesh, c)]++] = edgeTo(mesh, c);
    std::vector<uint32_t> seen(n, UINT32_MAX);
    for (uint32_t v = 0; v < n; ++v)
        for (uint32_t i = start[v]; i < start[v + 1]; ++i) {
            if (to[i] == v || seen[to[i]] == v)
                return true;
            seen[to[i]] = v;
        }
    return false;
}

// The canonical corners paired as the surface pairs its halfedges; false
// where that pairing is not the one the indexed mesh's own edges give (an
// open edge, a repeated one, a point that is not finite), which checkMesh
// then settles.
bool pairedAsSurface(const SurfaceMesh& m, const Mesh& mesh, const std::vector<SurfaceMesh::Halfedge_index>& halfedges,
                     const CanonicalMesh& canonical, std::vector<uint32_t>& opposite)
{
    if (!finiteVertices(mesh) || repeatsAnEdge(mesh))
        return false;
    const size_t corners = halfedges.size();
    std::vector<uint32_t> at(corners / 3);   // canonical triangle of each face
    for (uint32_t i = 0; i < at.size(); ++i)
        at[canonical.from[i]] = i;
    std::vector<uint32_t> corner(m.num_halfedges(), UINT32_MAX);   // canonical corner of each halfedge
    for (uint32_t c = 0; c < corners; ++c) {
        const uint32_t i = at[c / 3];
        corner[halfedges[c].idx()] = 3 * i + (c % 3 + 3 - canonical.turn[i]) % 3;
    }
    opposite.resize(corners);
    for (uint32_t c = 0; c < corners; ++c) {
        const uint32_t o = corner[m.opposite(halfedges[c]).idx()];
        if (o == UINT32_MAX)
            return false;
        opposite[corner[halfedges[c].idx()]] = o;
    }
    return true;
}

// The solid library numbers a boolean's result after the order in which
// it happened to meet the pieces of the cut, which changes with the heap's
// layout and so from run to run and thread to thread; renumbered after the
// points alone, the same surface is always built the same way.
Solid inCanonicalOrder(Solid solid)
{
    if (isEmpty(solid))
        return solid;
    const SurfaceMesh& m = solid.surface->mesh;
    std::vector<SurfaceMesh::Halfedge_index> halfedges;
    const Mesh mesh = meshWithHalfedges(m, halfedges);
    const CanonicalMesh canonical = canonicalMesh(mesh);
    std::vector<uint32_t> opposite;
    if (pairedAsSurface(m, mesh, halfedges, canonical, opposite))
        return wrap(buildSurface(canonical.mesh, opposite));
    if (checkMesh(canonical.mesh, nullptr, &opposite) != SolidStatus::Ok)
        return solid;
    return wrap(buildSurface(canonical.mesh, opposite));
}

Solid joinDisjoint(const Solid& a, const Solid& b)
{
    SurfaceMesh mesh = a.surface->mesh;
    mesh += b.surface->mesh;
    return wrap(std::move(mesh));
}

// Corefinement's boxes numbered from 0 and kept to the common bounds of the
// operands while a boolean runs.
struct BoxesOfOneBoolean {
    BoxesOfOneBoolean(const CGAL::Bbox_3& a, const CGAL::Bbox_3& b)
    {
        booleanBoxes.common = CGAL::Bbox_3(std::max(a.xmin(), b.xmin()), std::max(a.ymin(), b.ymin()),
                                           std::max(a.zmin(), b.zmin()), std::min(a.xmax(), b.xmax()),
                                           std::min(a.ymax(), b.ymax()), std::min(a.zmax(), b.zmax()));
        booleanBoxes.running = true;
        booleanBoxes.made = 0;
    }
    ~BoxesOfOneBoolean() { booleanBoxes.running = false; }
    BoxesOfOneBoolean(const BoxesOfOneBoolean&) = delete;
    BoxesOfOneBoolean& operator=(const BoxesOfOneBoolean&) = delete;
};

std::optional<Solid> boolean(const Solid& a, const Solid& b, Op op)
{
    const bool emptyA = isEmpty(a), emptyB = isEmpty(b);
    const bool apart = emptyA || emptyB || !CGAL::do_overlap(a.surface->bounds, b.surface->bounds);
    switch (op) {
    case Op::Union:
        if (emptyA)
            return b;
        if (emptyB)
            return a;
        if (apart)
            return joinDisjoint(a, b);
        break;
    case Op::Difference:
        if (apart)
            return a;
        break;
    case Op::Intersection:
        if (apart)
            return Solid{};
        break;
    }
    // A difference overwrites the copy of the first operand: corefinement then
    // rewrites only the patches that change instead of building a whole new
    // surface. Unions and intersections build a new one, since written in
    // place their results vary in the last bits from call to call.
    SurfaceMesh m1 = a.surface->mesh, m2 = b.surface->mesh, out;
    fixRandom();
    const BoxesOfOneBoolean boxes(a.surface->bounds, b.surface->bounds);
    return unlessCgalFails<std::optional<Solid>>(std::nullopt, [&]() -> std::optional<Solid> {
        const auto np = CGAL::parameters::throw_on_self_intersection(true);
        bool ok = false;
        switch (op) {
        case Op::Union: ok = PMP::corefine_and_compute_union(m1, m2, out, np); break;
        case Op::Difference: ok = PMP::corefine_and_compute_difference(m1, m2, m1, np); break;
        case Op::Intersection: ok = PMP::corefine_and_compute_intersection(m1, m2, out, np); break;
        }
        if (!ok)
            return std::nullopt;
        return inCanonicalOrder(wrap(std::move(op == Op::Difference ? m1 : out)));
    });
}

Solid validMesh(const Mesh& mesh)
{
    return meshToSolid(mesh);
}

} // namespace

bool isEmpty(const Solid& solid)
{
    return !solid.surface || solid.surface->mesh.number_of_faces() == 0;
}

size_t triangleCount(const Solid& solid)
{
    return solid.surface ? solid.surface->mesh.number_of_faces() : 0;
}

void solidBounds(const Solid& solid, Vec3& min, Vec3& max)
{
    if (isEmpty(solid)) {
        min = {1e300, 1e300, 1e300};
        max = {-1e300, -1e300, -1e300};
        return;
    }
    const CGAL::Bbox_3& b = solid.surface->bounds;
    min = {b.xmin(), b.ymin(), b.zmin()};
    max = {b.xmax(), b.ymax(), b.zmax()};
}

Solid solidCube(const Vec3& size, bool center)
{
    if (!(size.x > 0) || !(size.y > 0) || !(size.z > 0))
        return {};
    const Vec3 o = center ? Vec3{-size.x / 2, -size.y / 2, -size.z / 2} : Vec3{};
    Mesh mesh;
    for (int i = 0; i < 8; ++i)   // bit 0: x, bit 1: y, bit 2: z
        mesh.vertices.push_back({o.x + (i & 1 ? size.x : 0), o.y + (i & 2 ? size.y : 0),
                                 o.z + (i & 4 ? size.z : 0)});
    mesh.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return validMesh(mesh);
}

namespace {

// A prism over a convex plan-view ring (counter-clockwise, about the
// origin) from z0 to z1, its caps fanned from the first point. The top ring
// is turned by `twist` radians about z, and point i's distance from the axis
// is scaled by 1 + jitter * (a fraction in -0.5 .. 0.5 that varies
// irregularly with i).
Mesh prismMesh(const std::vector<Point2>& ring, double z0, double z1, double twist, double jitter)
{
    const uint32_t n = uint32_t(ring.size());
    Mesh mesh;
    mesh.vertices.resize(2 * n);
    const double ct = std::cos(twist), st = std::sin(twist);
    for (uint32_t i = 0; i < n; ++i) {
        const double golden = 0.6180339887498949 * i;
        const double f = 1 + jitter * (golden - std::floor(golden) - 0.5);
        const double x = ring[i].x * f, y = ring[i].y * f;
        mesh.vertices[i] = {x, y, z0};
        mesh.vertices[n + i] = twist != 0 ? Vec3{x * ct - y * st, x * st + y * ct, z1} : Vec3{x, y, z1};
    }
    for (uint32_t i = 1; i + 1 < n; ++i) {
        mesh.triangles.push_back({0, i + 1, i});
        mesh.triangles.push_back({n, n + i, n + i + 1});
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        mesh.triangles.push_back({i, j, n + j});
        mesh.triangles.push_back({i, n + j, n + i});
    }
    return mesh;
}

// The regular polygon of a cylinder, starting at angle 0 on +x.
std::vector<Point2> cylinderRing(double radius, int segments)
{
    const int n = std::max(segments, 3);
    std::vector<Point2> ring(n);
    for (int i = 0; i < n; ++i) {
        double s, c;
        sinCosDeg(360.0 * i / n, s, c);
        ring[i] = {radius * c, radius * s};
    }
    return ring;
}

// Counter-clockwise convex hull without collinear points, starting at the
// lowest-leftmost point; the same points give the same ring every time.
std::vector<Point2> convexRing(std::vector<Point2> points)
{
    if (points.size() < 3)
        return points;
    std::sort(points.begin(), points.end(), [](const Point2& a, const Point2& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    auto turn = [](const Point2& o, const Point2& a, const Point2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Point2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// Far below a micrometre on the program's hole sizes, and below what a
// written file holds, yet far above the rounding the booleans' fast
// arithmetic allows for.
constexpr double kCutterTwist = 1e-6, kCutterJitter = 1e-7;

} // namespace

Solid solidCylinder(double radius, double height, int segments, bool center)
{
    if (!(height > 0) || !(radius > 0))
        return {};
    const double z0 = center ? -height / 2 : 0, z1 = center ? height / 2 : height;
    return validMesh(prismMesh(cylinderRing(radius, segments), z0, z1, 0, 0));
}

Solid cutterCylinder(double radius, double height, int segments)
{
    if (!(height > 0) || !(radius > 0))
        return {};
    return validMesh(prismMesh(cylinderRing(radius, segments), -height / 2, height / 2, kCutterTwist, kCutterJitter));
}

namespace {

// The closed hull of the points; no value when CGAL fails or the points are flat.
std::optional<SurfaceMesh> hullOf(const std::vector<Point3>& points)
{
    if (points.size() < 4)
        return std::nullopt;
    SurfaceMesh hull;
    const bool built = unlessCgalFails(false, [&] {
        CGAL::convex_hull_3(points.begin(), points.end(), hull);
        return true;
    });
    if (!built || hull.number_of_faces() < 4 || !CGAL::is_closed(hull))
        return std::nullopt;
    return hull;
}

} // namespace

Solid solidHull(const std::vector<Solid>& solids)
{
    std::vector<Point3> points;
    for (const Solid& s : solids)
        if (!isEmpty(s))
            for (auto v : s.surface->mesh.vertices())
                points.push_back(s.surface->mesh.point(v));
    std::optional<SurfaceMesh> hull = hullOf(points);
    return hull ? wrap(std::move(*hull)) : Solid{};
}

Mesh pointHull(const std::vector<Vec3>& points)
{
    std::vector<Point3> at;
    at.reserve(points.size());
    for (const Vec3& p : points)
        at.emplace_back(p.x, p.y, p.z);
    std::optional<SurfaceMesh> hull = hullOf(at);
    return hull ? solidToMesh(wrap(std::move(*hull))) : Mesh{};
}

namespace {

using Triangles = std::vector<std::array<uint32_t, 3>>;

// The paths in mm, those of fewer than three points left out.
std::vector<std::vector<Point2>> ringsInMm(const Paths64& paths)
{
    std::vector<std::vector<Point2>> rings;
    for (const Path64& path : paths) {
        if (path.size() < 3)
            continue;
        std::vector<Point2> ring;
        ring.reserve(path.size());
        for (const Point64& p : path)
            ring.push_back({double(p.X) / 1000.0, double(p.Y) / 1000.0});
        rings.push_back(std::move(ring));
    }
    return rings;
}

// The directed edges of triangles, found by their ends: edge k of triangle t
// is use 3 * t + k and runs from corner k to corner k + 1.
struct EdgeUses {
    std::vector<uint64_t> used;
    std::vector<uint32_t> order;   // uses sorted by edge

    explicit EdgeUses(const Triangles& tris)
    {
        used.reserve(tris.size() * 3);
        for (uint32_t t = 0; t < tris.size(); ++t)
            for (int k = 0; k < 3; ++k)
                used.push_back(edgeKey(tris[t][k], tris[t][(k + 1) % 3]));
        order.resize(used.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return used[a] < used[b]; });
    }

    // A use of the edge from -> to, -1 when none.
    int64_t find(uint32_t from, uint32_t to) const
    {
        auto it = std::lower_bound(order.begin(), order.end(), edgeKey(from, to),
                                   [&](uint32_t i, uint64_t key) { return used[i] < key; });
        return it != order.end() && used[*it] == edgeKey(from, to) ? int64_t(*it) : -1;
    }
};

// Where regions touch at a point, each fan of cap triangles gets its own copy
// of the point, so that the walls of the two regions stay apart. Returns the
// point of every corner, numbered from 0 to `count`.
std::vector<uint32_t> fanPoints(const Triangles& tris, const EdgeUses& edges, uint32_t& count)
{
    std::vector<uint32_t> parent(tris.size() * 3);   // corners of the same fan
    std::iota(parent.begin(), parent.end(), 0u);
    auto join = [&](uint32_t a, uint32_t b) {
        a = findRoot(parent, a), b = findRoot(parent, b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    };
    for (uint32_t t = 0; t < tris.size(); ++t)
        for (uint32_t k = 0; k < 3; ++k) {
            const int64_t r = edges.find(tris[t][(k + 1) % 3], tris[t][k]);
            if (r < 0)
                continue;
            // Edge k of t runs corner k -> k + 1; its partner r runs corner r+1 -> r.
            const uint32_t o = uint32_t(r) / 3 * 3, ok = uint32_t(r) % 3;
            join(t * 3 + k, o + (ok + 1) % 3);
            join(t * 3 + (k + 1) % 3, o + ok);
        }
    std::vector<uint32_t> corner(tris.size() * 3, UINT32_MAX);
    count = 0;
    for (uint32_t c = 0; c < corner.size(); ++c) {
        const uint32_t root = findRoot(parent, c);
        if (corner[root] == UINT32_MAX)
            corner[root] = count++;
        corner[c] = corner[root];
    }
    return corner;
}

// The prism of the caps `tris` over `points` from 0 to `height`.
Mesh capsAndWalls(const Triangles& tris, const std::vector<Point2>& points, const EdgeUses& edges,
                  const std::vector<uint32_t>& corner, uint32_t n, double height)
{
    Mesh mesh;
    mesh.vertices.resize(2 * n);
    for (uint32_t c = 0; c < corner.size(); ++c) {
        const Point2& p = points[tris[c / 3][c % 3]];
        mesh.vertices[corner[c]] = {p.x, p.y, 0.0};
        mesh.vertices[n + corner[c]] = {p.x, p.y, height};
    }
    // Walls stand on the border of the counter-clockwise caps: the directed
    // edges whose reverse no triangle uses, with the region on their left.
    for (uint32_t t = 0; t < tris.size(); ++t) {
        const uint32_t a = corner[3 * t], b = corner[3 * t + 1], c = corner[3 * t + 2];
        mesh.triangles.push_back({a, c, b});
        mesh.triangles.push_back({n + a, n + b, n + c});
        for (uint32_t k = 0; k < 3; ++k) {
            if (edges.find(tris[t][(k + 1) % 3], tris[t][k]) >= 0)
                continue;
            const uint32_t p = corner[3 * t + k], q = corner[3 * t + (k + 1) % 3];
            mesh.triangles.push_back({p, q, n + q});
            mesh.triangles.push_back({p, n + q, n + p});
        }
    }
    return mesh;
}

} // namespace

Solid extrudePolygons(const Paths64& paths, double height)
{
    if (!(height > 0))
        return {};
    const std::vector<std::vector<Point2>> rings = ringsInMm(paths);
    const Triangles tris = triangulatePolygon(rings);
    if (tris.empty())
        return {};
    std::vector<Point2> points;
    for (const auto& ring : rings)
        points.insert(points.end(), ring.begin(), ring.end());
    const EdgeUses edges(tris);
    uint32_t n = 0;
    const std::vector<uint32_t> corner = fanPoints(tris, edges, n);
    return validMesh(capsAndWalls(tris, points, edges, corner, n, height));
}

Solid translateSolid(const Solid& solid, const Vec3& d)
{
    return transformSolid(solid, [&](const Point3& p) {
        return Point3(p.x() + d.x, p.y() + d.y, p.z() + d.z);
    });
}

Solid rotateSolid(const Solid& solid, double degX, double degY, double degZ)
{
    double sx, cx, sy, cy, sz, cz;
    sinCosDeg(degX, sx, cx);
    sinCosDeg(degY, sy, cy);
    sinCosDeg(degZ, sz, cz);
    return transformSolid(solid, [&](const Point3& p) {
        double x = p.x(), y = p.y(), z = p.z(), t;
        t = cx * y - sx * z;
        z = sx * y + cx * z;
        y = t;
        t = cy * x + sy * z;
        z = -sy * x + cy * z;
        x = t;
        t = cz * x - sz * y;
        y = sz * x + cz * y;
        x = t;
        return Point3(x, y, z);
    });
}

std::optional<Solid> uniteSolids(const Solid& a, const Solid& b)
{
    return boolean(a, b, Op::Union);
}

std::optional<Solid> subtractSolid(const Solid& a, const Solid& b)
{
    return boolean(a, b, Op::Difference);
}

std::optional<Solid> intersectSolids(const Solid& a, const Solid& b)
{
    return boolean(a, b, Op::Intersection);
}

std::optional<Solid> operator+(const Solid& a, const Solid& b)
{
    return boolean(a, b, Op::Union);
}

std::optional<Solid> operator-(const Solid& a, const Solid& b)
{
    return boolean(a, b, Op::Difference);
}

std::optional<Solid> operator^(const Solid& a, const Solid& b)
{
    return boolean(a, b, Op::Intersection);
}

std::optional<Solid> uniteAllSolids(const std::vector<Solid>& solids)
{
    std::vector<const Solid*> parts;
    for (const Solid& s : solids)
        if (!isEmpty(s))
            parts.push_back(&s);
    if (parts.empty())
        return Solid{};
    if (parts.size() == 1)
        return *parts[0];
    // Groups of parts whose bounds touch need booleans; the groups themselves
    // are disjoint and are only gathered into one surface.
    std::vector<uint32_t> parent(parts.size());
    std::iota(parent.begin(), parent.end(), 0u);
    for (uint32_t i = 0; i < parts.size(); ++i)
        for (uint32_t j = i + 1; j < parts.size(); ++j)
            if (CGAL::do_overlap(parts[i]->surface->bounds, parts[j]->surface->bounds)) {
                uint32_t ri = findRoot(parent, i), rj = findRoot(parent, j);
                if (ri != rj)
                    parent[std::max(ri, rj)] = std::min(ri, rj);
            }
    std::vector<Solid> groups(parts.size());
    for (uint32_t i = 0; i < parts.size(); ++i) {
        Solid& g = groups[findRoot(parent, i)];
        if (isEmpty(g)) {
            g = *parts[i];
            continue;
        }
        auto u = boolean(g, *parts[i], Op::Union);
        if (!u)
            return std::nullopt;
        g = std::move(*u);
    }
    SurfaceMesh all;
    for (const Solid& g : groups)
        if (!isEmpty(g))
            all += g.surface->mesh;
    return wrap(std::move(all));
}

std::optional<Solid> clipSolid(const Solid& solid, double x0, double y0, double z0,
                               double x1, double y1, double z1)
{
    if (isEmpty(solid) || !(x1 > x0) || !(y1 > y0) || !(z1 > z0))
        return Solid{};
    const CGAL::Bbox_3 box(x0, y0, z0, x1, y1, z1);
    const CGAL::Bbox_3& b = solid.surface->bounds;
    if (!CGAL::do_overlap(b, box))
        return Solid{};
    const std::vector<Cut> cuts = crossingCuts({b.xmin(), b.ymin(), b.zmin()}, {b.xmax(), b.ymax(), b.zmax()}, x0, y0,
                                               z0, x1, y1, z1);
    if (cuts.empty())
        return solid;
    return unlessCgalFails<std::optional<Solid>>(std::nullopt, [&]() -> std::optional<Solid> {
        Mesh mesh = solidToMesh(solid);
        if (!cutAll(mesh, cuts))
            return std::nullopt;
        if (mesh.triangles.empty())
            return Solid{};
        bool ok = false;
        Solid out = meshToSolid(mesh, &ok);
        if (!ok)
            return std::nullopt;
        return out;
    });
}

std::optional<Mesh> clipClosedMesh(Mesh mesh, double x0, double y0, double z0, double x1,
                                   double y1, double z1)
{
    if (mesh.triangles.empty() || !(x1 > x0) || !(y1 > y0) || !(z1 > z0))
        return Mesh{};
    Vec3 lo, hi;
    meshBounds(mesh, lo, hi);
    if (hi.x < x0 || lo.x > x1 || hi.y < y0 || lo.y > y1 || hi.z < z0 || lo.z > z1)
        return Mesh{};
    if (!cutAll(mesh, crossingCuts(lo, hi, x0, y0, z0, x1, y1, z1)))
        return std::nullopt;
    if (mesh.triangles.empty())
        return Mesh{};
    // Vertices no triangle uses any more are left out.
    std::vector<uint32_t> index(mesh.vertices.size(), UINT32_MAX);
    Mesh out;
    out.triangles.reserve(mesh.triangles.size());
    for (auto t : mesh.triangles) {
        for (auto& i : t) {
            if (index[i] == UINT32_MAX) {
                index[i] = uint32_t(out.vertices.size());
                out.vertices.push_back(mesh.vertices[i]);
            }
            i = index[i];
        }
        out.triangles.push_back(t);
    }
    return out;
}

SolidStatus solidStatus(const Mesh& mesh)
{
    return checkMesh(mesh, nullptr, nullptr);
}

Solid meshToSolid(const Mesh& mesh, bool* ok)
{
    if (ok)
        *ok = false;
    if (mesh.triangles.empty()) {
        if (ok)
            *ok = true;
        return {};
    }
    return unlessCgalFails(Solid{}, [&]() -> Solid {
        std::vector<uint32_t> open, opposite;
        SolidStatus status = checkMesh(mesh, &open, &opposite);
        Mesh welded;
        const Mesh* use = &mesh;
        if (status == SolidStatus::NotManifold) {
            welded = mesh;
            if (!weldOpen(welded, std::move(open)))
                return {};
            status = checkMesh(welded, nullptr, &opposite);
            use = &welded;
        }
        if (status != SolidStatus::Ok)
            return {};
        if (ok)
            *ok = true;
        return wrap(buildSurface(*use, opposite));
    });
}

Mesh solidToMesh(const Solid& solid)
{
    Mesh out;
    if (isEmpty(solid))
        return out;
    const SurfaceMesh& m = solid.surface->mesh;   // garbage-free, so indices are dense
    out.vertices.reserve(m.number_of_vertices());
    for (auto v : m.vertices()) {
        const Point3& p = m.point(v);
        out.vertices.push_back({p.x(), p.y(), p.z()});
    }
    out.triangles.reserve(m.number_of_faces());
    for (auto f : m.faces()) {
        std::array<uint32_t, 3> tri{};
        int k = 0;
        for (auto v : CGAL::vertices_around_face(m.halfedge(f), m))
            if (k < 3)
                tri[k++] = uint32_t(v.idx());
        out.triangles.push_back(tri);
    }
    return out;
}

Solid boxBetween(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return translateSolid(solidCube({x1 - x0, y1 - y0, z1 - z0}, false), {x0, y0, z0});
}

Solid makeCylinder(double radius, double height, int segments)
{
    return solidCylinder(radius, height, segments, true);
}

Solid placeSolid(const Solid& solid, double x, double y, double z, double degZ, double degX)
{
    return translateSolid(rotateSolid(rotateSolid(solid, degX, 0, 0), 0, 0, degZ), {x, y, z});
}

Solid roundedBox(double lx, double ly, double lz, double radius, bool cutter)
{
    const double r = std::clamp(radius, 0.0, std::max(0.0, std::min(lx, ly) / 2));
    if (r < 0.05)
        return solidCube({lx, ly, lz}, true);
    if (!(lz > 0))
        return {};
    // The hull of four corner cylinders of one height is the prism over the
    // hull of their rings; built so, the same box gets the same triangles
    // every time, which a hull in space does not promise.
    std::vector<Point2> corners;
    for (int i : {-1, 1})
        for (int j : {-1, 1})
            for (const Point2& p : cylinderRing(r, 32))
                corners.push_back({i * (lx / 2 - r) + p.x, j * (ly / 2 - r) + p.y});
    return validMesh(prismMesh(convexRing(std::move(corners)), -lz / 2, lz / 2, cutter ? kCutterTwist : 0,
                               cutter ? kCutterJitter : 0));
}

bool selfIntersects(const Solid& solid)
{
    return !isEmpty(solid) && PMP::does_self_intersect(solid.surface->mesh);
}

} // namespace cvl
