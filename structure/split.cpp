#include "structure/split.h"
#include "structure/split_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#include <numeric>
#include <stdexcept>

#include "geometry/parallel_for.h"
#include "geometry/polygons.h"
#include "structure/piece_solid.h"
#include "structure/split_plan.h"

namespace cvl {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "memoria agotada";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "error desconocido";
    }
}

// The split on the threads of the worker limit in force.
SplitResult splitOnWorkers(const Board& board, const Structure& structure, const StructureParams& params,
                           const SplitParams& split, unsigned maxWorkers)
{
    const auto t0 = Clock::now();
    SplitResult result;
    if (structure.finalRegion.empty()) {
        result.warnings.push_back("La estructura está vacía.");
        return result;
    }
    // The shared solids do not depend on the plan: they are made while it is.
    SharedSolids shared;
    std::vector<std::string> sharedWarnings;
    SplitPlan plan;
    sideBySide({
        [&] { shared = makeSharedSolids(board, structure, params, sharedWarnings); },
        [&] { plan = planPieces(board, structure, params, split, maxWorkers); },
    });
    result.columnCuts = std::move(plan.columnCuts);
    result.warnings = std::move(plan.warnings);
    result.pieces = std::move(plan.pieces);
    result.cutSeconds = secondsSince(t0);
    if (result.columnCuts.empty())
        return result;   // the bed leaves no room; the plan said why
    const auto t1 = Clock::now();

    result.warnings.insert(result.warnings.end(), sharedWarnings.begin(), sharedWarnings.end());
    // A piece that falls back from lifting its rail share cuts it from the whole rail.
    if (!railLiftedWithWalls(shared))
        cutRailShares(shared, result.pieces, maxWorkers);

    const size_t n = result.pieces.size();
    std::vector<std::vector<std::string>> slots(n);
    std::vector<std::string> names(n);
    for (size_t i = 0; i < n; ++i)
        names[i] = result.pieces[i].name;
    // Largest pieces first, so that no long piece starts last and holds up the end.
    std::vector<double> area(n);
    for (size_t i = 0; i < n; ++i)
        area[i] = pathsAreaMm2(result.pieces[i].planned);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return area[a] > area[b]; });
    const unsigned workers = splitWorkerCount(machineThreads(), n, maxWorkers);
    // Once every piece has started, the workers that are done lend their
    // threads to the pieces still running (a piece that needs many tries
    // would otherwise finish alone); never more threads than workers.
    std::atomic<size_t> started{0}, finished{0};
    const std::function<unsigned()> spare = [&]() -> unsigned {
        const size_t done = finished.load(), begun = started.load();
        if (begun < n)
            return 1;
        return unsigned(std::max<size_t>(1, workers / std::max<size_t>(1, begun - done)));
    };
    runPieceWorkers(names, workers, [&](size_t i) {
        ++started;
        struct Done {
            std::atomic<size_t>& count;
            ~Done() { ++count; }
        } done{finished};
        slots[i] = meshPiece(result.pieces[i], structure, params, split, shared, nullptr, {}, spare);
    }, order);
    for (const auto& slot : slots)
        result.warnings.insert(result.warnings.end(), slot.begin(), slot.end());
    result.meshSeconds = secondsSince(t1);
    return result;
}

} // namespace

unsigned splitWorkerCount(unsigned hardwareThreads, size_t pieces, unsigned maxWorkers)
{
    size_t n = std::min<size_t>(hardwareThreads, pieces);
    if (maxWorkers > 0)
        n = std::min<size_t>(n, maxWorkers);
    return unsigned(std::max<size_t>(1, n));
}

void runPieceWorkers(const std::vector<std::string>& names, unsigned workers,
                     const std::function<void(size_t)>& work, const std::vector<size_t>& order)
{
    const size_t count = names.size();
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(count);
    // Each piece's failure is kept in its own slot, so that the report names
    // the first failed piece in piece order whatever the timing.
    parallelFor(count, std::max(workers, 1u), [&](size_t k) {
        if (failed)
            return;
        const size_t i = order.size() == count ? order[k] : k;
        try {
            work(i);
        } catch (...) {
            errors[i] = std::current_exception();
            failed = true;
        }
    });
    for (size_t i = 0; i < count; ++i)
        if (errors[i])
            throw std::runtime_error("No se pudo construir la pieza " + names[i] + ": " + failureText(errors[i]));
}

SplitResult splitStructure(const Board& board, const Structure& structure,
                           const StructureParams& params, const SplitParams& split)
{
    return splitStructure(board, structure, params, split, 0);
}

SplitResult splitStructure(const Board& board, const Structure& structure,
                           const StructureParams& params, const SplitParams& split,
                           unsigned maxWorkers)
{
    SplitResult result;
    withWorkers(maxWorkers, [&] { result = splitOnWorkers(board, structure, params, split, maxWorkers); });
    return result;
}

} // namespace cvl
