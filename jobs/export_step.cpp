/*
 * Builds the plain-text report of a finished job and writes every output of the job into one
 * folder. reportText stacks header lines for board, structure, rail and printer, then one table
 * row per piece with running totals, then fin boxes, plugs, moved fittings and any warnings.
 * exportStep gets a list of file names with deferred byte makers from exportOutputs, refuses any
 * name that would land on the open board, creates the folder, stages every file and only then
 * commits them in order. The report written by the export reads result.generatedWith, not the
 * `config` passed in.
 */
#include "jobs/export_step.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "geometry/atomic_file.h"
#include "geometry/mesh_ops.h"
#include "geometry/stl.h"
#include "geometry/written_mesh.h"
#include "jobs/svg_drawing.h"
#include "structure/fin_boxes.h"

namespace cvl {
namespace fs = std::filesystem;

namespace {

// Only a board whose triangles leave edges unpaired is called open.
bool boardMeshOpen(const Board& b)
{
    // Edges are counted on the welded triangles, and any nonzero count makes the board open.
    return countBadEdges(weldTriangles(b.triangles)) != 0;
}

// The order of the checks sets priority: cut from the board beats a failed rail, which beats ring
// meshing. A zero width with neither flag set gives no line at all.
const char* railLine(const Board& b, const Structure& s, const StructureParams& p)
{
    if (s.railCutFromBoard)
        return "Canto: recortado de la propia tabla importada (superficie original).\n";
    if (s.railFailed)
        return "Canto: por baldosas (el canto liso no se pudo construir).\n";
    if (s.railWidth > 0) {
        // Either skin above zero picks the skin line, so boardMeshOpen is only called when both
        // skins are zero or less.
        if (p.skin_top > 0 || p.skin_bottom > 0)
            return "Canto: mallado por anillos, desplazado hacia dentro por la piel.\n";
        return boardMeshOpen(b) ? "Canto: mallado por anillos sobre la superficie (la malla importada no es cerrada).\n"
                                : "Canto: mallado por anillos sobre la superficie.\n";
    }
    return "";
}

std::string moveLine(const FittingMove& m)
{
    // The "tapón" prefix tells a plug apart from a fin box that has the same name.
    const std::string name = m.plug ? "tapón " + m.name : m.name;
    // An unplaced fitting reports only where it was; toX and toY are not read.
    if (!m.placed)
        return formatText("  %-16s quitado: en x=%.1f y=%.1f mm su hueco cortaba el canto y no cabe en otro sitio\n",
                          name.c_str(), m.fromX, m.fromY);
    return formatText("  %-16s movido de x=%.1f y=%.1f a x=%.1f y=%.1f mm: su hueco cortaba el canto\n",
                      name.c_str(), m.fromX, m.fromY, m.toX, m.toY);
}

// Only a lean that the table's one decimal shows.
std::string tiltText(const Piece& piece)
{
    // A tilt of 0.04 would print as 0.0, so nothing is added, while 0.3 gives "  inclinada 0.3°".
    // A negative tilt never shows.
    return piece.tilt >= 0.05 ? formatText("  inclinada %.1f°", piece.tilt) : "";
}

} // namespace

std::string reportText(const JobConfig& config, const JobResult& result)
{
    const Board& b = result.board;
    const Structure& s = result.structure;
    const StructureParams& p = config.params;
    const PatternParams& pp = p.patternParams;
    const SplitParams& q = config.split;

    std::string t = "corvel - informe de despiece\n";
    t += "Tabla: " + config.input + "\n";
    if (!b.description.empty())
        t += "Origen: " + b.description + "\n";
    t += formatText("Medidas: %.0f x %.0f mm, espesor %.1f mm, volumen %.1f L\n",
                    b.length, b.width, b.maxThickness, b.volume);
    t += formatText("Estructura: %s (%s), celda %.0f mm, pared %.1f mm; canto %s %.1f mm; larguero %.1f mm\n",
                    pp.pattern.c_str(), p.style.c_str(), pp.cell, pp.wall, p.rail_mode.c_str(),
                    p.rail_width, p.stringer);
    t += railLine(b, s, p);
    t += formatText("Impresora: %s %.0f x %.0f x %.0f mm, densidad %.2f g/cm3\n\n",
                    q.printer.name.c_str(), q.printer.bedX, q.printer.bedY, q.printer.bedZ, q.density);
    t += "Pieza  Tamaño en cama (mm)      Volumen   Peso*   Girada  Malla\n";
    // The totals are summed from the same rows the table prints, so the Total line always matches
    // them.
    double volume = 0, weight = 0;
    for (const Piece& piece : result.split.pieces) {
        t += formatText("%-5s  %5.0f x %5.0f x %5.0f   %6.1f cm3 %6.0f g  %-6s  %s%s%s\n",
                        piece.name.c_str(), piece.sizeX, piece.sizeY, piece.sizeZ, piece.volume,
                        piece.weight, piece.rotated ? "sí" : "no", piece.openEdges ? "REVISAR" : "OK",
                        tiltText(piece).c_str(), piece.fits ? "" : "  NO CABE");
        volume += piece.volume;
        weight += piece.weight;
    }
    // Weight is summed in grams and divided by 1000: pieces of 1200 g and 800 g give "2.00 kg".
    t += formatText("\nTotal: %zu piezas, %.0f cm3, %.2f kg*\n", result.split.pieces.size(), volume,
                    weight / 1000);
    t += "* Peso con relleno 100 %. Las paredes son finas, así que el peso real es parecido.\n";
    t += formatText("\nCajetines (%s): hueco abierto por el fondo. Mide tu cajetín antes de imprimir.\n",
                    p.fin_system.c_str());
    // The cant is worked out by cavityCant for each box rather than read from a stored field.
    for (const FinBox& box : s.finBoxes)
        t += formatText("  %-16s x=%6.0f y=%6.0f mm  toe %.1f°  cant %.1f°  hueco %.0f x %.0f x %.0f mm\n",
                        box.name.c_str(), box.x, box.y, box.toe, cavityCant(box), box.length, box.width,
                        box.depth);
    for (const Plug& plug : s.plugs)
        t += formatText("  tapón %-10s x=%6.0f y=%6.0f mm  diámetro %.1f mm, profundidad %.0f mm desde la cubierta\n",
                        plug.name.c_str(), plug.x, plug.y, plug.diameter, plug.depth);
    for (const FittingMove& m : s.moved)
        t += moveLine(m);
    // The section appears only when the split left warnings, including the open-edges count that
    // generateStep appends.
    if (!result.split.warnings.empty()) {
        t += "\nAvisos:\n";
        for (const std::string& w : result.split.warnings)
            t += "  - " + w + "\n";
    }
    return t;
}

namespace {

// One output of the export: its name in the folder and how to make its bytes.
struct Output {
    std::string name;
    // The bytes are made only when the file is staged, so the contents of each file are built one
    // at a time.
    std::function<std::string()> bytes;
};

// Piece files first; the plan and the report, which describe them, last.
std::vector<Output> exportOutputs(const JobConfig& config, const JobResult& result)
{
    std::vector<Output> out;
    for (const Piece& piece : result.split.pieces)
        out.push_back({piece.name + ".stl", [&piece] { return stlBytes(piece.meshOnBed, "corvel " + piece.name); }});
    if (config.write_full)
        out.push_back({"estructura_completa.stl", [&result] {
                           Mesh full;
                           for (const Piece& piece : result.split.pieces)
                               appendMesh(full, piece.meshInBoard);
                           // The whole structure joins each piece's meshInBoard, in board
                           // coordinates rather than on the bed, and passes the joined mesh
                           // through writtenMesh.
                           return stlBytes(writtenMesh(full).mesh, "corvel estructura");
                       }});
    // An empty description means no imported board, so there is no board file to write.
    if (!result.board.description.empty())
        out.push_back({"tabla_importada.stl",
                       [&result] { return stlBytes(writtenMesh(boardMesh(result.board)).mesh, "corvel tabla importada"); }});
    out.push_back({"plano.svg", [&result] { return svgText(result.board, result.structure, result.split); }});
    // generatedWith keeps the report true to the settings that made the pieces, even if the
    // configuration has changed since.
    out.push_back({"informe.txt", [&result] { return reportText(result.generatedWith, result); }});
    return out;
}

// By identity, not by name: another spelling or a link to the board counts too.
void refuseReplacingBoard(const JobConfig& config, const JobResult& result, const fs::path& dir,
                          const std::vector<Output>& outputs)
{
    // Both the board open now and the board the pieces came from are checked; an empty name is
    // skipped.
    for (const std::string& board : {config.input, result.generatedWith.input}) {
        if (board.empty())
            continue;
        for (const Output& o : outputs) {
            // The error code is ignored: a target that does not exist yet or cannot be compared
            // yields false, so it is not refused.
            std::error_code ec;
            if (fs::equivalent(fs::path(board), dir / o.name, ec))
                throw std::runtime_error("No se puede exportar: " + (dir / o.name).string() +
                                         " reemplazaría la tabla abierta (" + board +
                                         "). Elige otra carpeta.");
        }
    }
}

void createFolder(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw std::runtime_error("No se puede crear la carpeta: " + dir.string() + " (" +
                                 fileErrorText(ec.value()) + ")");
}

} // namespace

// Every file goes to a temporary first and the old files are replaced only
// once all are complete: a failure leaves the earlier export whole.
void exportStep(const JobConfig& config, const JobResult& result, const std::string& folder,
                const LogSink& log)
{
    fs::path dir(folder);   // paths are UTF-8 bytes here
    const std::vector<Output> outputs = exportOutputs(config, result);
    // The refusal comes before the folder is created, so a refused export creates no folder.
    refuseReplacingBoard(config, result, dir, outputs);
    createFolder(dir);

    // All files are staged before any is committed, so a throw from bytes() or stageFile leaves
    // every old file as it was.
    std::vector<StagedFile> staged;
    // Counts staged files that have already replaced their targets; on an exception only those
    // from this index on are discarded before rethrowing.
    size_t committed = 0;
    try {
        for (const Output& o : outputs)
            staged.push_back(stageFile(dir / o.name, o.bytes()));
        for (; committed < staged.size(); ++committed)
            commitFile(staged[committed]);
    } catch (...) {
        for (size_t k = committed; k < staged.size(); ++k)
            discardFile(staged[k]);
        throw;
    }
    std::error_code ec;
    // If the absolute path cannot be formed, the log shows the folder as it was given.
    fs::path shown = fs::absolute(dir, ec);
    log("Archivos en " + (ec ? dir : shown).string());
}

} // namespace cvl
