/*
 * Runs the generate step on result.board, which must already be loaded: it builds the structure,
 * splits it into printable pieces and logs the time and counts for each stage. An empty useful
 * region throws before the split, leaving the earlier split and generatedWith in place. A later
 * failure in splitStructure also leaves generatedWith unchanged.
 */
#include "jobs/generate_step.h"

#include <algorithm>
#include <stdexcept>

#include "geometry/polygons.h"
#include "structure/build_structure.h"
#include "structure/split.h"

namespace cvl {

void generateStep(const JobConfig& config, JobResult& result, const LogSink& log)
{
    auto t0 = std::chrono::steady_clock::now();
    result.structure = buildStructure(result.board, config.params);
    const Structure& s = result.structure;
    if (s.region.empty())
        throw std::runtime_error("No queda zona útil: revisa skin y min_height.");
    // Square millimetres divided by 100 give cm²: 25000 mm² shows as 250 cm².
    double areaCm2 = pathsAreaMm2(s.finalRegion) / 100;
    log(formatText("  [%.2fs] estructura '%s' (%s): %.0f cm2 en planta, %zu postes, %zu cajetines, %zu tapones",
                   secondsSince(t0), config.params.patternParams.pattern.c_str(), config.params.style.c_str(),
                   areaCm2, size_t(s.postCount), s.finBoxes.size(), s.plugs.size()));

    auto t1 = std::chrono::steady_clock::now();
    result.split = splitStructure(result.board, result.structure, config.params, config.split);
    // Set only after both stages succeed, so it always describes the pieces now in result.split.
    result.generatedWith = config;
    SplitResult& split = result.split;
    auto open = std::count_if(split.pieces.begin(), split.pieces.end(),
                              [](const Piece& p) { return p.openEdges != 0; });
    // One warning counts every open piece and goes after the split's own warnings.
    if (open > 0)
        split.warnings.push_back(std::to_string(open) +
                                 " piezas con aristas sin cerrar (el laminador suele repararlas solo).");
    const PrinterPreset& printer = config.split.printer;
    log(formatText("  [%.2fs] despiece para %s (%.0f x %.0f x %.0f mm): %zu piezas (cortes %.2fs, mallado %.2fs)",
                   secondsSince(t1), printer.name.c_str(), printer.bedX, printer.bedY, printer.bedZ,
                   split.pieces.size(), split.cutSeconds, split.meshSeconds));
}

} // namespace cvl
