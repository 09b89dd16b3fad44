/*
 * Loads the job's board file into result.board, then logs its size, volume, source and height-map
 * grid, with the time taken since before the load.
 */
#include "jobs/import_step.h"

#include "import/board_import.h"

namespace cvl {

void loadBoardStep(const JobConfig& config, JobResult& result, const LogSink& log)
{
    auto t0 = std::chrono::steady_clock::now();
    result.board = loadBoard(config.input, config.load);
    const Board& b = result.board;
    // Dividing by 25.4 gives inches, so a 1830 mm length logs as 72.0".
    log(formatText("Tabla: %.0f x %.0f mm (%.1f\" x %.1f\"), espesor máx. %.1f mm, volumen %.1f L, unidades %s%s",
                   b.length, b.width, b.length / 25.4, b.width / 25.4, b.maxThickness, b.volume,
                   b.units.c_str(), b.meshHasHoles ? " (malla con huecos, tolerado)" : ""));
    if (!b.description.empty()) {
        log("  importado de " + b.description);
        // A positive file volume is needed to divide by; 30.6 L against 30.0 L logs +2.0 %.
        if (b.fileVolume > 0)
            log(formatText("  volumen: %.2f L reconstruido / %.2f L según el archivo (%+.1f %%)",
                           b.volume, b.fileVolume, (b.volume / b.fileVolume - 1) * 100));
    }
    log(formatText("  [%.2fs] mapa de alturas %d x %d", secondsSince(t0), b.gridNx, b.gridNy));
}

} // namespace cvl
