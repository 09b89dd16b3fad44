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

// Flood from `start` across unconstrained edges; each constrained edge met
// seeds the next level on its other side.
void markFrom(CDT& cdt, CDT::Face_handle start, int level, std::deque<CDT::Edge>& border)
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
            if (cdt.is_constrained(CDT::Edge(f, i)))
                border.emplace_back(f, i);
            else
                queue.push_back(n);
        }
    }
}

void markLevels(CDT& cdt)
{
    std::deque<CDT::Edge> border;
    markFrom(cdt, cdt.infinite_face(), 0, border);
    while (!border.empty()) {
        CDT::Edge e = border.front();
        border.pop_front();
        CDT::Face_handle n = e.first->neighbor(e.second);
        if (n->info().level == -1)
            markFrom(cdt, n, e.first->info().level + 1, border);
    }
}

} // namespace

std::vector<std::array<uint32_t, 3>> triangulatePolygon(const std::vector<std::vector<Point2>>& rings)
{
    std::vector<std::array<uint32_t, 3>> out;
    try {
        CDT cdt;
        uint32_t next = 0;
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
        }
        if (cdt.dimension() != 2)
            return {};
        markLevels(cdt);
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
