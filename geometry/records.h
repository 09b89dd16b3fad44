// The records that carry data between the subsystems: job configuration,
// imported board, generated structure, printable pieces, one job's result.
// Plain values: default construction gives the documented defaults.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <polyclipping/clipper.hpp>

namespace cvl {

// Integer plan-view regions: one unit is one micrometre.
using Point64 = ClipperLib::IntPoint;
using Path64 = ClipperLib::Path;
using Paths64 = ClipperLib::Paths;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct Tri {
    Vec3 a, b, c;
};

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
};

struct Box2 {
    double x0 = 1e300, y0 = 1e300;
    double x1 = -1e300, y1 = -1e300;
};

struct LayerRegion {
    Paths64 paths;
    uint8_t kind = 0;   // 0 full height, 1 bottom and top slabs only (flanges)
};

struct FinBox {
    std::string name;
    double x = 0, y = 0;
    double toe = 0, cant = 0;
    double length = 117, width = 15.5, depth = 25.5, radius = 7.75;
    bool printed = false;
};

struct PlugSpec {
    bool enabled = false;
    double x = -1;          // negative: placed automatically
    double y = 0;
    double diameter = 0, depth = 0;
};

struct Plug {
    std::string name;
    double x = 0, y = 0;
    double diameter = 0, depth = 0;
};

// A fin box or plug moved from where it was laid out because its cavity
// would have reached into the rail or out of the board.
struct FittingMove {
    std::string name;
    bool plug = false;
    double fromX = 0, fromY = 0;
    bool placed = false;   // false: no place fitted, so it was left out
    double toX = 0, toY = 0;
};

struct PrinterPreset {
    std::string name;
    double bedX = 0, bedY = 0, bedZ = 0;
};

struct LoadOptions {
    std::string units = "auto";
    bool flip_up = false;
    bool flip_nose = false;
    double res = 0.5;
};

struct PatternParams {
    std::string pattern = "voronoi";
    double cell = 75;
    double wall = 3;
    double angle = 0;
    double fillet = 2;
    int seed = 1;
    int relax = 2;
    bool symmetric = true;
    double gradient = 0;
    double diamond_angle = 35;
    double flow_rings = 45;
    double flow_ribs = 110;
    double flow_sweep = 90;
};

struct StructureParams {
    double skin_top = 0;
    double skin_bottom = 0;
    double min_height = 3;
    double rail_edge = 0.4;
    double rail_width = 6;
    std::string rail_mode = "solid";
    double rail_wall = 1.6;
    double rail_tie = 40;
    double stringer = 4;
    std::vector<double> extra_stringers;
    std::string fins = "auto";
    std::string fin_system = "fcs2_print";
    bool fin_size_from_file = false;
    double box_clearance = 0.2;
    double fin_cant = 5;
    double fin_toe = 2.5;
    double box_wall = 5;
    FinBox custom_box;
    std::vector<FinBox> customFins;
    PlugSpec leash{true, -1, 0, 25, 30};
    PlugSpec vent{false, -1, 0, 12, 20};
    double plug_wall = 4;
    bool wall_holes = true;
    double hole_d = 14;
    double hole_spacing = 80;
    PatternParams patternParams;
    std::string style = "ibeam";
    double flange_height = 8;
    double post_width = 5;
    double post_arm = 12;
    double pin_hole = 3;
};

struct SplitParams {
    PrinterPreset printer{"custom", 256, 256, 256};
    double margin = 3;
    double seam = 1.6;
    bool center_split = true;
    double density = 1.27;
};

struct JobConfig {
    std::string input;
    std::string out = "out";
    LoadOptions load;
    StructureParams params;
    SplitParams split;
    bool write_full = true;
};

// A height in mm at a plan-view point in mm: the bottom or top of an extrusion.
using HeightFn = std::function<double(double x, double y)>;

// Exact bottom (top false) or deck (top true) height of a design at (x, y).
using SurfaceFn = std::function<double(double x, double y, bool top)>;

struct Board {
    std::vector<Tri> triangles;
    double length = 0;
    double width = 0;
    double maxThickness = 0;
    double volume = 0;          // litres
    std::string units;
    std::string description;
    double fileVolume = 0;      // litres
    std::vector<FinBox> fileFins;
    SurfaceFn surface;
    bool meshHasHoles = false;

    double gridCell = 2;
    double gridX0 = 0, gridY0 = 0;
    int gridNx = 0, gridNy = 0;
    std::vector<float> top;
    std::vector<float> bottom;
    std::vector<uint8_t> mask;
    Paths64 outline;

    double binCell = 10;
    double binX0 = 0, binY0 = 0;
    int binNx = 0, binNy = 0;
    std::vector<std::vector<uint32_t>> bins;
};

struct PatternNode {
    double x = 0, y = 0;
    std::vector<double> armAngles;   // radians
    double size = 0;
};

struct PatternResult {
    Paths64 lines;
    std::vector<PatternNode> nodes;
};

struct Structure {
    Paths64 region;
    Paths64 inner;
    Paths64 patternArea;
    Paths64 perimeter;
    Paths64 finalRegion;
    Paths64 walls;
    Paths64 flanges;
    double flangeHeight = 0;
    Mesh railMesh;
    double railWidth = 0;
    bool railFailed = false;
    bool railCutFromBoard = false;
    // The rail is the band of `region`, `railWidth` wide, between the inner
    // skins: whoever lifts that band again gets the same rail.
    bool railIsBand = false;
    std::vector<FinBox> finBoxes;
    std::vector<Plug> plugs;
    std::vector<FittingMove> moved;
    Paths64 footprints;
    Paths64 lines;
    std::vector<PatternNode> nodes;
    uint64_t postCount = 0;
};

struct Piece {
    std::string name;
    int column = 0;
    int row = 0;
    Box2 rect;
    Box2 extRect;
    Paths64 planned;
    Paths64 solid;
    Paths64 flanges;
    Mesh meshOnBed;
    Mesh meshInBoard;
    bool rotated = false;
    double tilt = 0;        // degrees the piece leans from the way it lies in the board
    double sizeX = 0, sizeY = 0, sizeZ = 0;
    double volume = 0;      // cm3
    double weight = 0;      // g
    bool fits = false;
    uint64_t openEdges = 0;
};

struct SplitResult {
    std::vector<Piece> pieces;
    std::vector<double> columnCuts;
    std::vector<std::string> warnings;
    double cutSeconds = 0;
    double meshSeconds = 0;
};

struct JobResult {
    Board board;
    Structure structure;
    SplitResult split;
    // The configuration of the generation that made structure and split, so
    // the report describes these pieces, not whatever was edited since.
    JobConfig generatedWith;
};

enum class Task { Import = 1, Generate = 2, Export = 3 };

} // namespace cvl
