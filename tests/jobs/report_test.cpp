/*
 * Tests that the cut report reads as expected and that exporting writes the right files or fails
 * with the right Spanish message. The helpers build one sample result: a 1800 x 500 board, one fin
 * box, one leash plug and two pieces, one that fits and one that does not. The report tests split
 * `reportText` into lines and compare them with the expected text. The export tests run
 * `exportStep` into a temporary folder and check the files, the log and the `runtime_error` text.
 * The full-disk test switches on write failures through `internal::failWritesAfter` and must
 * switch them off again before reading the folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/atomic_file_internal.h"
#include "geometry/polygons.h"
#include "geometry/stl.h"
#include "jobs/export_step.h"
#include "jobs/job_log.h"
#include "support/box_mesh.h"
#include "support/temp_dir.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

// The meshes are 10 mm cubes, but the report uses only the size fields: the expected row shows 120
// for sizeX 120.4, so sizes print without decimals.
Piece piece(const char* name, bool fits, bool rotated, uint64_t openEdges)
{
    Piece p;
    p.name = name;
    p.meshOnBed = test::boxMesh({0, 0, 0}, {10, 10, 10});
    p.meshInBoard = test::boxMesh({0, 0, 0}, {10, 10, 10});
    p.sizeX = 120.4;
    p.sizeY = 80;
    p.sizeZ = 60;
    p.volume = 1000;
    p.weight = 1270;
    p.fits = fits;
    p.rotated = rotated;
    p.openEdges = openEdges;
    p.planned = rectPath(0, 0, 100, 50);
    return p;
}

// Expands the indexed box mesh into standalone triangles, the form `Board::triangles` holds, so a
// whole box gives 12 triangles.
std::vector<Tri> boxTriangles(const Vec3& lo, const Vec3& hi)
{
    const Mesh m = test::boxMesh(lo, hi);
    std::vector<Tri> out;
    for (const auto& t : m.triangles)
        out.push_back({m.vertices[t[0]], m.vertices[t[1]], m.vertices[t[2]]});
    return out;
}

// Every report and export test starts from this result, so a change to any value here changes the
// expected report lines. For example, two pieces of 1270 g give "2.54 kg", and volume 30 prints as
// "30.0 L".
JobResult sampleResult()
{
    JobResult r;
    r.board.length = 1800;
    r.board.width = 500;
    r.board.maxThickness = 60;
    r.board.volume = 30;
    r.board.outline = rectPath(0, -250, 1800, 250);
    r.board.triangles = boxTriangles({0, -250, 0}, {1800, 250, 60});
    // With a triangle missing, the rail line ends with "(la malla importada no es cerrada)"; the
    // rail test restores the full box for its closed-mesh case.
    r.board.triangles.pop_back();   // open, as real board meshes often are
    r.structure.railWidth = 6;
    FinBox box;
    box.name = "centro";
    box.x = 120;
    r.structure.finBoxes.push_back(box);
    r.structure.plugs.push_back({"leash", 30, 0, 25, 30});
    r.split.pieces = {piece("A01", true, false, 0), piece("A02", false, true, 3)};
    r.split.pieces[0].tilt = 0.04;   // too little to show
    r.split.pieces[1].tilt = 7.26;
    r.generatedWith.input = "tabla.stl";
    return r;
}

// Only text that ends in '\n' becomes a line, so a report must end with a newline for its last
// line to be compared.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1)
        out.push_back(text.substr(start, i - start));
    return out;
}

} // namespace

// A 600-byte argument comes back as exactly 511 bytes.
TEST(FormatText, CutsLongResultsAt511Bytes)
{
    EXPECT_EQ(formatText("%d-%s", 7, "x"), "7-x");
    std::string long600(600, 'a');
    EXPECT_EQ(formatText("%s", long600.c_str()).size(), 511u);
}

// The structure and printer lines come from the default parameters, which the sample leaves as
// they are. A02 shows "REVISAR" for its 3 open edges, "NO CABE" because it does not fit, and its
// 7.26° tilt as "7.3°". A01's 0.04° tilt gives no tilt text.
TEST(Report, LinesInOrder)
{
    JobResult r = sampleResult();
    std::vector<std::string> l = lines(reportText(r.generatedWith, r));
    std::vector<std::string> expected = {
        "corvel - informe de despiece",
        "Tabla: tabla.stl",
        "Medidas: 1800 x 500 mm, espesor 60.0 mm, volumen 30.0 L",
        "Estructura: voronoi (ibeam), celda 75 mm, pared 3.0 mm; canto solid 6.0 mm; larguero 4.0 mm",
        "Canto: mallado por anillos sobre la superficie (la malla importada no es cerrada).",
        "Impresora: custom 256 x 256 x 256 mm, densidad 1.27 g/cm3",
        "",
        "Pieza  Tamaño en cama (mm)      Volumen   Peso*   Girada  Malla",
        "A01      120 x    80 x    60   1000.0 cm3   1270 g  no      OK",
        "A02      120 x    80 x    60   1000.0 cm3   1270 g  sí     REVISAR  inclinada 7.3°  NO CABE",
        "",
        "Total: 2 piezas, 2000 cm3, 2.54 kg*",
        "* Peso con relleno 100 %. Las paredes son finas, así que el peso real es parecido.",
        "",
        "Cajetines (fcs2_print): hueco abierto por el fondo. Mide tu cajetín antes de imprimir.",
        "  centro           x=   120 y=     0 mm  toe 0.0°  cant 0.0°  hueco 117 x 16 x 26 mm",
        "  tapón leash      x=    30 y=     0 mm  diámetro 25.0 mm, profundidad 30 mm desde la cubierta",
    };
    EXPECT_EQ(l, expected);
}

TEST(Report, RailLineAndWarnings)
{
    struct Case {
        bool cut, failed;
        double width, skin;
        bool closedMesh;
        const char* line;   // nullptr: no rail line
    };
    const Case cases[] = {
        {true, false, 6, 0, false, "Canto: recortado de la propia tabla importada (superficie original)."},
        {false, true, 0, 0, false, "Canto: por baldosas (el canto liso no se pudo construir)."},
        {false, false, 6, 1, false, "Canto: mallado por anillos, desplazado hacia dentro por la piel."},
        {false, false, 6, 0, false,
         "Canto: mallado por anillos sobre la superficie (la malla importada no es cerrada)."},
        {false, false, 6, 0, true, "Canto: mallado por anillos sobre la superficie."},
        {false, false, 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        JobResult r = sampleResult();
        // Gives back the triangle that `sampleResult` removed, so the board mesh is closed.
        if (c.closedMesh)
            r.board.triangles = boxTriangles({0, -250, 0}, {1800, 250, 60});
        r.structure.railCutFromBoard = c.cut;
        r.structure.railFailed = c.failed;
        r.structure.railWidth = c.width;
        r.generatedWith.params.skin_top = c.skin;
        std::vector<std::string> l = lines(reportText(r.generatedWith, r));
        // `rfind` with position 0 is a prefix test.
        EXPECT_EQ(l[4].rfind("Canto:", 0) == 0, c.line != nullptr);
        if (c.line)
            EXPECT_EQ(l[4], c.line);
    }
    JobResult r = sampleResult();
    // The "Avisos" section appears only when there are warnings, one "  - " line per warning in
    // order.
    EXPECT_EQ(reportText(r.generatedWith, r).find("Avisos"), std::string::npos);
    r.split.warnings = {"uno", "dos"};
    std::string t = reportText(r.generatedWith, r);
    EXPECT_NE(t.find("\nAvisos:\n  - uno\n  - dos\n"), std::string::npos);
}

TEST(Report, BoxLinesGiveTheCantTheCavityIsCutWith)
{
    struct Case {
        double y;
        bool printed;
        const char* cant;
    };
    const Case cases[] = {{120, true, "cant 0.0°"}, {120, false, "cant 5.0°"}, {0, false, "cant 0.0°"}};
    for (const Case& c : cases) {
        JobResult r = sampleResult();
        FinBox& box = r.structure.finBoxes[0];
        box.y = c.y;
        box.cant = 5;
        box.printed = c.printed;
        const std::vector<std::string> l = lines(reportText(r.generatedWith, r));
        EXPECT_NE(l[15].find(std::string("  ") + c.cant + "  "), std::string::npos) << l[15];
    }
}

// The moved lines come after the plug line, so the last four lines are the plug and one line per
// entry. An entry marked as a plug gets the "tapón" prefix. An entry that was not placed reads
// "quitado". Coordinates print with one decimal: -145.24 shows as -145.2 and 127.25 as 127.2.
TEST(Report, OneLinePerMovedOrRemovedFitting)
{
    JobResult r = sampleResult();
    r.structure.moved = {{"side L", false, 280, -145.24, true, 280, -137.4},
                         {"leash", true, 75, 0, true, 127.25, 0},
                         {"rear", false, 90, 0, false, 0, 0}};
    const std::vector<std::string> l = lines(reportText(r.generatedWith, r));
    const std::vector<std::string> tail(l.end() - 4, l.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "  tapón leash      x=    30 y=     0 mm  diámetro 25.0 mm, profundidad 30 mm desde la cubierta",
                        "  side L           movido de x=280.0 y=-145.2 a x=280.0 y=-137.4 mm: su hueco cortaba el canto",
                        "  tapón leash     movido de x=75.0 y=0.0 a x=127.2 y=0.0 mm: su hueco cortaba el canto",
                        "  rear             quitado: en x=90.0 y=0.0 mm su hueco cortaba el canto y no cabe en otro sitio",
                    }));
}

// A board description adds an "Origen:" line after "Tabla:", which pushes "Medidas" down one line.
TEST(Report, DesignBoardNamesItsOrigin)
{
    JobResult r = sampleResult();
    r.board.description = "Shape3d 'FISH': 5 cortes, 0 curvas guía";
    std::vector<std::string> l = lines(reportText(r.generatedWith, r));
    EXPECT_EQ(l[2], "Origen: Shape3d 'FISH': 5 cortes, 0 curvas guía");
}

// The nested folder does not exist yet, so the export creates it. With `write_full` off, only the
// pieces, the drawing and the report are written. The log gets exactly one line, naming the
// absolute folder path.
TEST(Export, WritesPiecesDrawingAndReport)
{
    test::TempDir dir;
    JobResult r = sampleResult();
    JobConfig config;
    config.write_full = false;
    std::vector<std::string> log;
    std::string folder = dir.file("salida/dentro");
    exportStep(config, r, folder, [&](const std::string& l) { log.push_back(l); });

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A01.stl", "A02.stl", "informe.txt", "plano.svg"}));
    EXPECT_EQ(readStl(folder + "/A01.stl").size(), 12u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Archivos en " + fs::absolute(folder).string());
    // The report describes the generation that made the pieces, not the exporting job.
    EXPECT_EQ(test::readFile(folder + "/informe.txt"), reportText(r.generatedWith, r));
}

// With the default config and a board description, the board's two triangles are written back as
// tabla_importada.stl next to estructura_completa.stl.
TEST(Export, FullStructureAndDesignBoard)
{
    test::TempDir dir;
    JobResult r = sampleResult();
    r.board.description = "Shape3d 'x': 1 cortes, 0 curvas guía";
    r.board.triangles = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}};
    JobConfig config;
    exportStep(config, r, dir.path.string(), [](const std::string&) {});
    EXPECT_EQ(readStl(dir.file("estructura_completa.stl")).size(), 24u);
    EXPECT_EQ(readStl(dir.file("tabla_importada.stl")).size(), 2u);
}

// A folder at the report's path makes its write fail. The log staying empty shows that the
// "Archivos en" line is written only after every file is done.
TEST(Export, FailedWriteStopsBeforeTheFinalLine)
{
    test::TempDir dir;
    JobResult r = sampleResult();
    fs::create_directories(dir.path / "informe.txt");   // a folder where the report goes
    std::vector<std::string> log;
    try {
        exportStep(JobConfig{}, r, dir.path.string(), [&](const std::string& l) { log.push_back(l); });
        FAIL() << "a report that cannot be written must fail the export";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede escribir: " + dir.file("informe.txt") + " (es una carpeta)");
    }
    EXPECT_TRUE(log.empty());
}

namespace cvl {
namespace {

// Reads only the top level, mapping each entry's name to its content, so two maps are equal only
// if both names and bytes match.
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = test::readFile(e.path().string());
    return files;
}

// Returns the message of the `runtime_error`, or an empty string when the export succeeds.
std::string exportError(const JobConfig& config, const JobResult& r, const std::string& folder)
{
    try {
        exportStep(config, r, folder, [](const std::string&) {});
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// A disk that fills up during a re-export: every file of the earlier export
// stays as it was, and no temporary is left.
TEST(Export, ReexportOnAFullDiskLeavesTheEarlierExportWhole)
{
    test::TempDir dir;
    JobResult first = sampleResult();
    exportStep(JobConfig{}, first, dir.path.string(), [](const std::string&) {});
    const auto before = folderContents(dir.path);

    JobResult second = sampleResult();
    second.split.pieces[0].meshOnBed = test::boxMesh({0, 0, 0}, {50, 60, 70});
    second.split.pieces.push_back(second.split.pieces[1]);
    second.split.pieces.back().name = "A03";
    // Each limit makes the write fail at a different point of the export. The second result
    // differs from the first, with a larger A01 and an extra A03, so any partial replacement would
    // show up in the folder contents.
    for (long long after : {0LL, 100LL, 700LL, 2000LL}) {
        SCOPED_TRACE(after);
        internal::failWritesAfter(after, ENOSPC);
        const std::string error = exportError(JobConfig{}, second, dir.path.string());
        // Must come before `folderContents`, and before the next case, or those writes would fail
        // too.
        internal::failWritesAfter(-1, 0);
        EXPECT_NE(error.find("(disco lleno)"), std::string::npos) << error;
        // The message must start with "No se puede escribir: " and a path inside the export
        // folder.
        EXPECT_EQ(error.rfind("No se puede escribir: " + dir.path.string() + "/", 0), 0u) << error;
        EXPECT_EQ(folderContents(dir.path), before);
    }
    // With room again the new export replaces the old one.
    exportStep(JobConfig{}, second, dir.path.string(), [](const std::string&) {});
    EXPECT_EQ(readStl(dir.file("A01.stl")).size(), 12u);
    EXPECT_TRUE(fs::exists(dir.file("A03.stl")));
}

// The board opened from the export folder must not be replaced by a piece,
// whatever spelling of its path the configuration holds.
TEST(Export, RefusesToReplaceTheBoardItCameFrom)
{
    test::TempDir dir;
    const std::string board = dir.file("A01.stl");
    test::writeFile(board, "tabla original");
    fs::create_directory(dir.path / "sub");
    // The second spelling goes through "sub/..". The message names the resolved A01 path and
    // repeats the input exactly as it was given.
    for (const std::string& input : {board, dir.file("sub/../A01.stl")}) {
        JobResult r = sampleResult();
        JobConfig config;
        config.input = input;
        r.generatedWith.input = input;
        EXPECT_EQ(exportError(config, r, dir.path.string()),
                  "No se puede exportar: " + dir.file("A01.stl") + " reemplazaría la tabla abierta (" + input +
                      "). Elige otra carpeta.");
        EXPECT_EQ(test::readFile(board), "tabla original");
        // Nothing else may be created, neither pieces nor temporaries.
        EXPECT_EQ(folderContents(dir.path).size(), 2u);   // the board and "sub"
    }
}

// A regular file in the middle of the path makes the folder impossible to create.
TEST(Export, FolderThatCannotBeCreatedGivesASpanishMessage)
{
    test::TempDir dir;
    test::writeFile(dir.file("archivo"), "x");
    EXPECT_EQ(exportError(JobConfig{}, sampleResult(), dir.file("archivo/salida")),
              "No se puede crear la carpeta: " + dir.file("archivo/salida") +
                  " (una parte de la ruta no es una carpeta)");
}

} // namespace
} // namespace cvl
