/*
 * Lays out a board's fin boxes and its leash and vent plugs, and reserves solid ground around each
 * of them in plan view. layoutFinBoxes takes hand-entered fins, the design file's boxes or a named
 * standard setup, and sizes them from a catalogue entry. keepBoxesInside and keepPlugsInside move
 * or drop fittings whose cavity would leave the region shrunk by the edge keep-off, searching with
 * firstFit for the shortest forward move. boxFootprint and plugFootprint give the outlines that
 * clash tests and the final footprints use. placeFittings runs these in order: boxes are settled
 * before the plugs are placed, because the automatic leash position and the plug search both read
 * the final boxes.
 */
#include "structure/fin_boxes.h"
#include "structure/fin_boxes_internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "geometry/polygons.h"
#include "import/board_queries.h"
#include "structure/catalogue.h"

namespace cvl {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Copies only the cavity size and the printed flag; name, position, toe and cant stay as they
// were.
void applyType(FinBox& box, const FinBoxType& type)
{
    box.length = type.length;
    box.width = type.width;
    box.depth = type.depth;
    box.radius = type.radius;
    box.printed = type.printed;
}

} // namespace

void addCenterBox(std::vector<FinBox>& boxes, const std::string& name, double x)
{
    FinBox box;
    box.name = name;
    box.x = x;
    boxes.push_back(box);
}

void addBoxPair(std::vector<FinBox>& boxes, const Board& board, const std::string& name,
                double x, double inset, double toe, double cant)
{
    // A pair needs the half-width to exceed inset + 10. With a twin inset of 30, a half-width of
    // 40 gives nothing, while 50 gives boxes at y = -20 and +20.
    const double hw = halfWidthAt(board, x);
    if (hw <= inset + 10) return;
    for (double side : {-1.0, 1.0}) {
        FinBox box;
        box.name = name + (side < 0 ? " L" : " R");
        box.x = x;
        box.y = side * (hw - inset);
        box.toe = toe;
        box.cant = cant;
        boxes.push_back(box);
    }
}

// Centre boxes keep the default toe and cant. "file" and "auto" never reach here, because
// layoutFinBoxes handles them first.
std::vector<FinBox> presetFinBoxes(const std::string& setup, const Board& board,
                                   double cant, double toe)
{
    std::vector<FinBox> boxes;
    if (setup == "single") {
        addCenterBox(boxes, "center", 180);
    } else if (setup == "twin") {
        addBoxPair(boxes, board, "twin", 260, 30, toe, cant);
    } else if (setup == "thruster") {
        addCenterBox(boxes, "rear", 90);
        addBoxPair(boxes, board, "side", 280, 29, toe, cant);
    } else if (setup == "quad") {
        addBoxPair(boxes, board, "front", 280, 29, toe, cant);
        addBoxPair(boxes, board, "rear", 150, 50, toe, cant);
    } else if (setup == "five") {
        addCenterBox(boxes, "rear", 90);
        addBoxPair(boxes, board, "front", 280, 29, toe, cant);
        addBoxPair(boxes, board, "rear", 150, 50, toe, cant);
    }
    return boxes;
}

std::vector<FinBox> layoutFinBoxes(const Board& board, const StructureParams& params)
{
    // Hand-entered fins keep their own positions and sizes; the catalogue only decides whether
    // they are printed, and an unknown fin_system makes them not printed.
    if (!params.customFins.empty()) {
        FinBoxType type;
        const bool printed = findFinBoxType(params.fin_system, type) && type.printed;
        std::vector<FinBox> boxes = params.customFins;
        for (FinBox& box : boxes) box.printed = printed;
        return boxes;
    }

    std::string setup = params.fins;
    if (setup == "auto") setup = board.fileFins.empty() ? "thruster" : "file";

    FinBoxType type;
    // An unknown fin_system falls back to the entry named "futures"; on a miss there too, type
    // keeps its zero sizes.
    if (!findFinBoxType(params.fin_system, type)) findFinBoxType("futures", type);
    // "custom" takes its cavity sizes from custom_box, replacing whatever the lookup left, and is
    // never printed.
    if (params.fin_system == "custom") {
        type.length = params.custom_box.length;
        type.width = params.custom_box.width;
        type.depth = params.custom_box.depth;
        type.radius = params.custom_box.radius;
        type.printed = false;
    }

    if (setup == "file") {
        std::vector<FinBox> boxes = board.fileFins;
        for (FinBox& box : boxes) {
            // With fin_size_from_file the file's sizes and printed flag are kept.
            if (!params.fin_size_from_file) applyType(box, type);
            // A centre box keeps the cant the design gave it.
            if (std::fabs(box.y) > 1) box.cant = params.fin_cant;
        }
        return boxes;
    }

    std::vector<FinBox> boxes = presetFinBoxes(setup, board, params.fin_cant, params.fin_toe);
    // Every preset box is sized from the same entry.
    for (FinBox& box : boxes) applyType(box, type);
    return boxes;
}

Path64 boxFootprint(const FinBox& box, double wall)
{
    // a is how far a canted cavity reaches sideways at its full depth. For example, cant 6 and
    // depth 20 give about 2.10 mm; a printed box gets 0.
    const double a = box.printed ? 0.0 : std::tan(std::fabs(box.cant) * kDegree) * box.depth;
    const double hy0 = (2 * wall + box.width + a) / 2;
    // The corner radius is capped at the half-width, so hy never goes negative.
    const double r = std::min(box.radius + wall, hy0);
    const double hx = (2 * wall + box.length) / 2 - r;
    const double hy = hy0 - r;

    // Boxes with y >= 0 count as right-hand. The toe turns the two sides in opposite senses, and
    // the shift c puts the extra width a on the side facing the centre line before the turn.
    const double s = box.y >= 0 ? 1.0 : -1.0;
    const double theta = -s * box.toe * kDegree;
    const double c = -s * a / 2;
    const double ct = std::cos(theta), st = std::sin(theta);

    // Four quarter-arcs of 13 points each, 7.5 degrees apart, starting at the corner (+hx, +hy).
    // That makes 52 points, the number reserved.
    const double corners[4][2] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
    Path64 path;
    path.reserve(52);
    for (int q = 0; q < 4; ++q) {
        for (int j = 0; j <= 12; ++j) {
            const double phi = (90.0 * q + 7.5 * j) * kDegree;
            const double u = corners[q][0] + r * std::cos(phi);
            const double v = corners[q][1] + r * std::sin(phi) + c;
            path.emplace_back(toUnits(box.x + u * ct - v * st), toUnits(box.y + u * st + v * ct));
        }
    }
    return path;
}

void addPlug(Structure& structure, Paths64& footprints, const StructureParams& params,
             const std::string& name, const PlugSpec& setting, double autoX)
{
    // A NaN or non-positive diameter counts as disabled.
    if (!setting.enabled || !(setting.diameter > 0)) return;
    Plug plug;
    plug.name = name;
    plug.x = setting.x >= 0 ? setting.x : autoX;
    plug.y = setting.y;
    plug.diameter = setting.diameter;
    plug.depth = setting.depth;
    structure.plugs.push_back(plug);
    footprints.push_back(plugFootprint(plug, params.plug_wall));
}

Path64 plugFootprint(const Plug& plug, double wall)
{
    // The footprint circle is the plug's radius grown by the wall, drawn with 64 points.
    return circlePath(plug.x, plug.y, plug.diameter / 2 + wall, 64);
}

double cavityCant(const FinBox& box)
{
    // A box within 1 mm of the centre line counts as a centre box.
    return box.printed || std::fabs(box.y) < 1 ? 0.0 : box.cant;
}

double autoLeashX(const std::vector<FinBox>& boxes, const StructureParams& params)
{
    const double d = params.leash.diameter;
    const double w = params.box_wall;
    // g starts 75 mm from the tail. Boxes whose width reaches the leash's lane pull it back to 2
    // mm behind their rear wall and plug wall. Example: d 10, box_wall 3, plug_wall 2, and a
    // centre box at x 90 of length 40 give g = 90 - 20 - 3 - 2 - 5 - 2 = 58.
    double g = 75;
    for (const FinBox& box : boxes)
        if (std::fabs(box.y) < w + d / 2 + box.width / 2)
            g = std::min(g, box.x - box.length / 2 - w - params.plug_wall - d / 2 - 2);
    // The plug is never nearer the tail than its radius plus its wall plus 15 mm.
    double x = std::max(d / 2 + params.plug_wall + 15, g);
    // Without a positive diameter there is no cavity circle to test, so the lane position stands.
    if (!(d > 0)) return x;

    // Near the tail the floor above can leave the cavity on a centre box
    // (the default thruster does): put the plug just ahead of that box instead.
    // x only grows, so every box is passed at most once.
    for (size_t pass = 0; pass <= boxes.size(); ++pass) {
        // Only the bare leash cavity is tested, against each box's walled footprint; the first box
        // it touches sends x just ahead of that footprint.
        const Paths64 cavity{circlePath(x, params.leash.y, d / 2, 64)};
        const FinBox* hit = nullptr;
        Paths64 ground;
        for (const FinBox& box : boxes) {
            ground = {boxFootprint(box, w)};
            if (!intersectPaths(cavity, ground).empty()) {
                hit = &box;
                break;
            }
        }
        if (!hit) break;
        x = pathsBounds(ground).x1 + params.plug_wall + d / 2 + 2;
    }
    return x;
}

double autoVentX(const Board& board)
{
    // The vent goes 350 mm short of the board's length, but never below 100. A length of 1800
    // gives 1450.
    return std::max(board.length - 350, 100.0);
}

double edgeKeepOff(const StructureParams& params, double cavityWall)
{
    // The largest of the rail width and the cavity wall, and never negative.
    return std::max({params.rail_width, cavityWall, 0.0});
}

namespace {

// A place is looked for in coarse steps, then in fine steps back towards the
// last coarse step that failed, so the move found is the shortest to a
// fine step.
constexpr double kCoarseStep = 2;
constexpr double kFineStep = 0.25;

// Fins belong to the tail half; plugs may go anywhere along the board.
double furthestBoxX(double boardLength)
{
    // Used as the limit of a box's forward move, so no box is pushed past the middle.
    return boardLength / 2;
}

// The least t in [0, to], on the steps above, for which fits(t) holds.
std::optional<double> firstFit(double to, const std::function<bool(double)>& fits)
{
    // When to <= 0 and 0 does not fit, the loop never runs and there is no result. Example: a fit
    // that starts at 3.3 fails at coarse step 2, holds at 4, and the fine steps return 3.5.
    if (fits(0)) return 0.0;
    double last = 0;
    for (int k = 1; last < to; ++k) {
        const double t = std::min(k * kCoarseStep, to);
        if (fits(t)) {
            for (int j = 1; last + j * kFineStep < t; ++j)
                if (fits(last + j * kFineStep)) return last + j * kFineStep;
            return t;
        }
        last = t;
    }
    return std::nullopt;
}

// A fitting in plan view: its cavity, the solid ground around it, and the
// bounds of both.
struct Spot {
    Path64 cavity, ground;
    // Bounds of cavity and ground together, used only to skip the polygon tests cheaply.
    Box2 bounds;
};

Spot makeSpot(Path64 cavity, Path64 ground)
{
    Spot s{std::move(cavity), std::move(ground), {}};
    s.bounds = pathsBounds({s.cavity, s.ground});
    return s;
}

Spot boxSpot(const FinBox& box, const StructureParams& params)
{
    // The cavity uses the clearance and cavityCant; the ground uses the wall and the box's own
    // cant.
    FinBox cut = box;
    cut.cant = cavityCant(box);
    return makeSpot(boxFootprint(cut, params.box_clearance), boxFootprint(box, params.box_wall));
}

Spot plugSpot(const Plug& plug, const StructureParams& params)
{
    // A plug's cavity is its bare circle, and its ground is that circle grown by plug_wall.
    return makeSpot(plugFootprint(plug, 0), plugFootprint(plug, params.plug_wall));
}

// One cavity on the other's ground, either way round.
bool clash(const Spot& a, const Spot& b)
{
    if (a.bounds.x1 < b.bounds.x0 || b.bounds.x1 < a.bounds.x0 || a.bounds.y1 < b.bounds.y0 ||
        b.bounds.y1 < a.bounds.y0)
        return false;
    return !intersectPaths({a.cavity}, {b.ground}).empty() || !intersectPaths({a.ground}, {b.cavity}).empty();
}

bool clashesWithAny(const Spot& s, const std::vector<Spot>& others)
{
    return std::any_of(others.begin(), others.end(), [&](const Spot& o) { return clash(s, o); });
}

// Where cavities may lie: the region less the keep-off from its edge.
struct Room {
    Paths64 allowed;
    // Holds only when nothing of the cavity lies outside the allowed area.
    bool holds(const Path64& cavity) const { return subtractPaths({cavity}, allowed).empty(); }
};

bool mirrored(const FinBox& a, const FinBox& b)
{
    // Exact equality: the preset pairs come out exact mirrors because both sides are built from
    // the same hw - inset. Names are not compared.
    return std::fabs(a.y) >= 1 && a.x == b.x && a.y == -b.y && a.toe == b.toe && a.cant == b.cant &&
           a.length == b.length && a.width == b.width && a.depth == b.depth && a.radius == b.radius &&
           a.printed == b.printed;
}

// The boxes that move together: a box and its mirror, else each alone.
std::vector<std::vector<size_t>> boxGroups(const std::vector<FinBox>& boxes)
{
    // Each box pairs with at most the first later mirror not yet taken, so every group has one or
    // two boxes.
    std::vector<std::vector<size_t>> groups;
    std::vector<bool> taken(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (taken[i]) continue;
        groups.push_back({i});
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (!taken[j] && mirrored(boxes[i], boxes[j])) {
                groups.back().push_back(j);
                taken[j] = true;
                break;
            }
    }
    return groups;
}

struct PlanPlace {
    double x = 0, y = 0;
};

FittingMove moveOf(const std::string& name, bool plug, double x0, double y0, std::optional<PlanPlace> to)
{
    FittingMove m;
    m.name = name;
    m.plug = plug;
    m.fromX = x0;
    m.fromY = y0;
    // placed false records a removal; the target fields are then left unset.
    m.placed = to.has_value();
    if (to) {
        m.toX = to->x;
        m.toY = to->y;
    }
    return m;
}

} // namespace

std::vector<FittingMove> keepBoxesInside(std::vector<FinBox>& boxes, const Paths64& region,
                                         const StructureParams& params, double boardLength)
{
    if (boxes.empty()) return {};
    // Groups are handled in order. A group whose cavities already fit is left alone, even if it
    // clashes with other boxes.
    const Room room{offsetPaths(region, -edgeKeepOff(params, params.box_wall), true)};
    std::vector<bool> removed(boxes.size());
    std::vector<FittingMove> moves;
    for (const std::vector<size_t>& group : boxGroups(boxes)) {
        const bool inside = std::all_of(group.begin(), group.end(),
                                        [&](size_t i) { return room.holds(boxSpot(boxes[i], params).cavity); });
        if (inside) continue;

        // Earlier groups are seen at their new places and later ones at their old places; removed
        // boxes are no longer obstacles.
        std::vector<Spot> others;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!removed[i] && std::find(group.begin(), group.end(), i) == group.end())
                others.push_back(boxSpot(boxes[i], params));
        const FinBox& first = boxes[group[0]];
        const double x0 = first.x, m0 = std::fabs(first.y);
        const bool side = m0 >= 1;
        auto at = [&](size_t i, double x, double m) {
            FinBox b = boxes[i];
            b.x = x;
            // A side box keeps its side and takes distance m from the centre line; a centre box
            // keeps its y.
            if (side) b.y = (b.y >= 0 ? 1 : -1) * m;
            return b;
        };
        auto fits = [&](double x, double m) {
            for (size_t i : group) {
                const Spot s = boxSpot(at(i, x, m), params);
                if (!room.holds(s.cavity) || clashesWithAny(s, others)) return false;
            }
            return true;
        };
        // A side box stays a side box: inward by at most half its distance
        // from the centre line, and never with its ground across that line.
        double inward = 0;
        if (side) {
            const Box2 g = pathsBounds({boxFootprint(first, params.box_wall)});
            // For a right-hand box, g.y0 is the inner edge of its ground. Moving in by that much
            // puts the edge on the centre line, capped at half the distance. Example: m0 120 and
            // an edge at 100 give 60. A centre box stays at 0.
            inward = std::clamp(first.y >= 0 ? g.y0 : -g.y1, 0.0, m0 / 2);
        }
        auto inwardAt = [&](double t) {
            return firstFit(inward, [&](double u) { return fits(x0 + t, m0 - u); });
        };
        // Finds the least forward move that allows any inward move, then the least inward move at
        // that forward move. A box already past the middle may only stay put.
        const std::optional<double> dx = firstFit(std::max(0.0, furthestBoxX(boardLength) - x0),
                                                  [&](double t) { return inwardAt(t).has_value(); });
        const double m = dx ? m0 - *inwardAt(*dx) : m0;
        for (size_t i : group) {
            const FinBox& b = boxes[i];
            std::optional<PlanPlace> to;
            if (dx) {
                const FinBox placed = at(i, x0 + *dx, m);
                to = PlanPlace{placed.x, placed.y};
            }
            moves.push_back(moveOf(b.name, false, b.x, b.y, to));
            if (to) {
                boxes[i].x = to->x;
                boxes[i].y = to->y;
            } else {
                // A group with no place is removed as a whole, with one move entry per box.
                removed[i] = true;
            }
        }
    }
    std::vector<FinBox> kept;
    // The surviving boxes keep their order.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (!removed[i]) kept.push_back(std::move(boxes[i]));
    boxes = std::move(kept);
    return moves;
}

std::vector<FittingMove> keepPlugsInside(std::vector<Plug>& plugs, const std::vector<FinBox>& boxes,
                                         const Paths64& region, const StructureParams& params,
                                         double boardLength)
{
    if (plugs.empty()) return {};
    // Boxes are fixed by now and are obstacles. Plugs that already fit are kept without a clash
    // test.
    const Room room{offsetPaths(region, -edgeKeepOff(params, params.plug_wall), true)};
    std::vector<Spot> boxSpots;
    for (const FinBox& b : boxes) boxSpots.push_back(boxSpot(b, params));
    std::vector<FittingMove> moves;
    std::vector<Plug> kept;
    for (size_t i = 0; i < plugs.size(); ++i) {
        const Plug& plug = plugs[i];
        if (room.holds(plugSpot(plug, params).cavity)) {
            kept.push_back(plug);
            continue;
        }
        // Kept plugs are seen at their final places and later plugs at their current ones; a
        // dropped plug is no longer an obstacle.
        std::vector<Spot> others = boxSpots;
        for (const Plug& p : kept) others.push_back(plugSpot(p, params));
        for (size_t j = i + 1; j < plugs.size(); ++j) others.push_back(plugSpot(plugs[j], params));
        auto at = [&](double x) {
            Plug p = plug;
            p.x = x;
            return p;
        };
        // Plugs move only forward along x, up to the board's length, and keep their y.
        const std::optional<double> dx = firstFit(std::max(0.0, boardLength - plug.x), [&](double t) {
            const Spot s = plugSpot(at(plug.x + t), params);
            return room.holds(s.cavity) && !clashesWithAny(s, others);
        });
        std::optional<PlanPlace> to;
        if (dx) to = PlanPlace{plug.x + *dx, plug.y};
        moves.push_back(moveOf(plug.name, true, plug.x, plug.y, to));
        if (dx) kept.push_back(at(plug.x + *dx));
    }
    plugs = std::move(kept);
    return moves;
}

void placeFittings(Structure& s, const Board& board, const StructureParams& params)
{
    s.finBoxes = layoutFinBoxes(board, params);
    // Boxes must be settled first: the leash's automatic x and the plug search both read the moved
    // boxes.
    s.moved = keepBoxesInside(s.finBoxes, s.region, params, board.length);
    Paths64 footprints;
    for (const FinBox& box : s.finBoxes) footprints.push_back(boxFootprint(box, params.box_wall));
    addPlug(s, footprints, params, "leash", params.leash, autoLeashX(s.finBoxes, params));
    addPlug(s, footprints, params, "vent", params.vent, autoVentX(board));
    const std::vector<FittingMove> plugMoves = keepPlugsInside(s.plugs, s.finBoxes, s.region, params, board.length);
    if (!plugMoves.empty()) {
        // A moved or dropped plug makes the footprints appended by addPlug stale, so the boxes'
        // entries are kept and the plugs' are rebuilt.
        footprints.resize(s.finBoxes.size());
        for (const Plug& plug : s.plugs) footprints.push_back(plugFootprint(plug, params.plug_wall));
        s.moved.insert(s.moved.end(), plugMoves.begin(), plugMoves.end());
    }
    // The footprints of all fittings are united and clipped to the region, whose value must
    // already be set in s.
    s.footprints = intersectPaths(uniteAll(footprints), s.region);
}

} // namespace cvl
