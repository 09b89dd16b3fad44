// Polygon triangulation on a constrained Delaunay triangulation. The input
// points are the only vertices: intersecting constraints would need a new
// point, so they make the whole polygon fail instead.
#include "geometry/triangulate.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>

namespace cvl {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
constexpr uint32_t kNoIndex = std::numeric_limits<uint32_t>::max();

struct VertexInfo {
    uint32_t index = kNoIndex;
};
struct FaceInfo {
    int level = -1;  // nesting level; -1 not yet reached
};

using Vb = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, K>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Itag = CGAL::No_constraint_intersection_requiring_constructions_tag;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, Itag>;

// How many ring edges run along each constrained edge. A hole that touches
// its outer ring along an edge (the polygon clipper leaves such holes) puts
// two ring edges on one constraint: the two cancel, and the edge bounds
// nothing.
using EdgeKey = std::pair<CDT::Vertex_handle, CDT::Vertex_handle>;
using EdgeCounts = std::map<EdgeKey, int>;

EdgeKey edgeKey(CDT::Vertex_handle a, CDT::Vertex_handle b)
{
    return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
}

// Counts the ring edge a -> b on every constrained edge it was split into:
// the vertices on it are the only ones between a and b on its line.
void countRingEdge(const CDT& cdt, CDT::Vertex_handle a, CDT::Vertex_handle b, EdgeCounts& counts)
{
    const K::Point_2 end = b->point();
    for (CDT::Vertex_handle at = a; at != b;) {
        CDT::Vertex_handle next;
        CDT::Edge_circulator e = cdt.incident_edges(at), first = e;
        do {
            if (!cdt.is_infinite(*e) && cdt.is_constrained(*e)) {
                const CDT::Face_handle f = e->first;
                CDT::Vertex_handle w = f->vertex(CDT::cw(e->second));
                if (w == at)
                    w = f->vertex(CDT::ccw(e->second));
                if (CGAL::collinear_are_ordered_along_line(at->point(), w->point(), end) &&
                    CGAL::collinear(at->point(), w->point(), end) && w != at) {
                    next = w;
                    break;
                }
            }
        } while (++e != first);
        if (next == CDT::Vertex_handle())
            return;   // not found: the edge counts once, as it would alone
        ++counts[edgeKey(at, next)];
        at = next;
    }
}

bool bounds(const CDT::Edge& e, const EdgeCounts& counts)
{
    const auto it = counts.find(edgeKey(e.first->vertex(CDT::cw(e.second)), e.first->vertex(CDT::ccw(e.second))));
    return it == counts.end() || it->second % 2 == 1;
}

// Flood from `start` across edges that bound nothing; each bounding
// constrained edge met seeds the next level on its other side.
void markFrom(CDT& cdt, CDT::Face_handle start, int level, std::deque<CDT::Edge>& border, const EdgeCounts& counts)
{
    if (start->info().level != -1)
        return;
    std::deque<CDT::Face_handle> queue{start};
    while (!queue.empty()) {
        CDT::Face_handle f = queue.front();
        queue.pop_front();
        if (f->info().level != -1)
            continue;
        f->info().level = level;
        for (int i = 0; i < 3; ++i) {
            CDT::Face_handle n = f->neighbor(i);
            if (n->info().level != -1)
                continue;
            const CDT::Edge e(f, i);
            if (cdt.is_constrained(e) && bounds(e, counts))
                border.push_back(e);
            else
                queue.push_back(n);
        }
    }
}

void markLevels(CDT& cdt, const EdgeCounts& counts)
{
    std::deque<CDT::Edge> border;
    markFrom(cdt, cdt.infinite_face(), 0, border, counts);
    while (!border.empty()) {
        CDT::Edge e = border.front();
        border.pop_front();
        CDT::Face_handle n = e.first->neighbor(e.second);
        if (n->info().level == -1)
            markFrom(cdt, n, e.first->info().level + 1, border, counts);
    }
}

} // namespace

std::vector<std::array<uint32_t, 3>> triangulatePolygon(const std::vector<std::vector<Point2>>& rings)
{
    std::vector<std::array<uint32_t, 3>> out;
    try {
        CDT cdt;
        uint32_t next = 0;
        std::vector<std::vector<CDT::Vertex_handle>> ringHandles;
        for (const auto& ring : rings) {
            std::vector<CDT::Vertex_handle> handles;
            handles.reserve(ring.size());
            for (const Point2& p : ring) {
                const uint32_t index = next++;
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return {};
                CDT::Vertex_handle v = cdt.insert(K::Point_2(p.x, p.y));
                if (v->info().index == kNoIndex)
                    v->info().index = index;  // a repeated point keeps its first index
                handles.push_back(v);
            }
            for (size_t i = 0; i < handles.size(); ++i) {
                CDT::Vertex_handle a = handles[i];
                CDT::Vertex_handle b = handles[(i + 1) % handles.size()];
                if (a != b)
                    cdt.insert_constraint(a, b);
            }
            ringHandles.push_back(std::move(handles));
        }
        if (cdt.dimension() != 2)
            return {};
        // Only holes can lie on another ring's edges; alone, every edge counts once.
        EdgeCounts counts;
        if (rings.size() > 1)
            for (const auto& handles : ringHandles)
                for (size_t i = 0; i < handles.size(); ++i)
                    if (handles[i] != handles[(i + 1) % handles.size()])
                        countRingEdge(cdt, handles[i], handles[(i + 1) % handles.size()], counts);
        markLevels(cdt, counts);
        out.reserve(cdt.number_of_faces());
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            if (f->info().level % 2 != 1)
                continue;
            out.push_back({f->vertex(0)->info().index, f->vertex(1)->info().index,
                           f->vertex(2)->info().index});
        }
    } catch (const CDT::Intersection_of_constraints_exception&) {
        // Crossing constraints: no triangulation without a new point.
        return {};
    } catch (const CGAL::Failure_exception&) {
        return {};
    }
    return out;
}

} // namespace cvl
