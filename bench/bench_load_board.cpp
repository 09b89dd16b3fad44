// loadBoard of about a million triangles at the default 0.5 mm cell:
// a parametric board and a subdivided real board, binary STL.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "../tests/import/board_fixtures.h"
#include "../tests/support/temp_dir.h"
#include "bench_common.h"
#include "geometry/stl.h"

using namespace cvl;
using namespace cvl::fixtures;

namespace {

// Each triangle into n * n smaller ones on the same plane.
std::vector<Tri> subdivide(const std::vector<Tri>& in, int n)
{
    std::vector<Tri> out;
    out.reserve(in.size() * size_t(n) * n);
    for (const Tri& t : in) {
        auto at = [&](int i, int j) {
            double u = double(i) / n, v = double(j) / n, w = 1 - u - v;
            return Vec3{w * t.a.x + u * t.b.x + v * t.c.x, w * t.a.y + u * t.b.y + v * t.c.y,
                        w * t.a.z + u * t.b.z + v * t.c.z};
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; i + j < n; ++j) {
                out.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j + 1 < n)
                    out.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    }
    return out;
}

// In a child process, so that its peak memory is the load's own.
void run(const char* name, const std::string& path, size_t triangles)
{
    std::fflush(stdout);
    pid_t child = fork();
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return;
    }
    Board b;
    const double best = bench::best(3, [&] { b = loadBoard(path, {}); });
    auto t0 = bench::Clock::now();
    std::vector<Tri> raw = readStl(path);
    double readOnly = bench::since(t0);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%-20s %8zu triangles  loadBoard %.3f s (readStl alone %.3f s)  max RSS %.0f MB\n"
                "%-20s grid %d x %d  bin %.2f mm  %.2f L  thickness %.1f mm  holes %d\n",
                name, triangles, best, readOnly, ru.ru_maxrss / 1024.0, "", b.gridNx, b.gridNy,
                b.binCell, b.volume, b.maxThickness, int(b.meshHasHoles));
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main()
{
    // Children leave with _exit, so only this process removes the folder.
    test::TempDir dir;

    std::string para = dir.file("parametric_1m.stl");
    Mesh m = parametricBoard(1000, 500, true);
    writeStl(para, m, "parametric board");
    size_t paraCount = m.triangles.size();
    m = Mesh{};
    run("parametric board", para, paraCount);

    std::string real = bench::realBoardPath();
    if (std::filesystem::exists(real)) {
        std::vector<Tri> fine = subdivide(readStl(real), 11);
        std::string sub = dir.file("shortboard_fine.stl");
        writeStl(sub, meshOf(fine), "subdivided board");
        size_t count = fine.size();
        std::vector<Tri>().swap(fine);
        run("MyShortboard x121", sub, count);
    }

    std::printf("%u hardware threads\n", std::thread::hardware_concurrency());
    return 0;
}
