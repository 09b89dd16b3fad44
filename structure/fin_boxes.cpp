#include "structure/fin_boxes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/polygons.h"
#include "import/board_queries.h"
#include "structure/catalogue.h"

namespace cvl {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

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
    if (!findFinBoxType(params.fin_system, type)) findFinBoxType("futures", type);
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
            if (!params.fin_size_from_file) applyType(box, type);
            // A centre box keeps the cant the design gave it.
            if (std::fabs(box.y) > 1) box.cant = params.fin_cant;
        }
        return boxes;
    }

    std::vector<FinBox> boxes = presetFinBoxes(setup, board, params.fin_cant, params.fin_toe);
    for (FinBox& box : boxes) applyType(box, type);
    return boxes;
}

Path64 boxFootprint(const FinBox& box, double wall)
{
    const double a = box.printed ? 0.0 : std::tan(std::fabs(box.cant) * kDegree) * box.depth;
    const double hy0 = (2 * wall + box.width + a) / 2;
    const double r = std::min(box.radius + wall, hy0);
    const double hx = (2 * wall + box.length) / 2 - r;
    const double hy = hy0 - r;

    const double s = box.y >= 0 ? 1.0 : -1.0;
    const double theta = -s * box.toe * kDegree;
    const double c = -s * a / 2;
    const double ct = std::cos(theta), st = std::sin(theta);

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
    if (!setting.enabled || !(setting.diameter > 0)) return;
    Plug plug;
    plug.name = name;
    plug.x = setting.x >= 0 ? setting.x : autoX;
    plug.y = setting.y;
    plug.diameter = setting.diameter;
    plug.depth = setting.depth;
    structure.plugs.push_back(plug);
    footprints.push_back(circlePath(plug.x, plug.y, plug.diameter / 2 + params.plug_wall, 64));
}

double autoLeashX(const std::vector<FinBox>& boxes, const StructureParams& params)
{
    const double d = params.leash.diameter;
    const double w = params.box_wall;
    double g = 75;
    for (const FinBox& box : boxes)
        if (std::fabs(box.y) < w + d / 2 + box.width / 2)
            g = std::min(g, box.x - box.length / 2 - w - params.plug_wall - d / 2 - 2);
    double x = std::max(d / 2 + params.plug_wall + 15, g);
    if (!(d > 0)) return x;

    // Near the tail the floor above can leave the cavity on a centre box
    // (the default thruster does): put the plug just ahead of that box instead.
    // x only grows, so every box is passed at most once.
    for (size_t pass = 0; pass <= boxes.size(); ++pass) {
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
    return std::max(board.length - 350, 100.0);
}

} // namespace cvl
