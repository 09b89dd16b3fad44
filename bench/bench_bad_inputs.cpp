// Small inputs that once made the engine work without bound, timed: deeply
// nested and unclosed tags in a design file, stacked large triangles in an
// STL, and the whole-structure mesh appended from many pieces.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/s3dx_fixtures.h"
#include "support/temp_dir.h"
#include "bench_common.h"
#include "geometry/mesh_ops.h"
#include "import/board_import.h"
#include "import/s3dx_read.h"

using namespace cvl;
using namespace cvl::test;

namespace {

// Runs the reader three times on the same text and keeps the fastest time. A runtime_error's
// message replaces "read", so the printed line shows whether the reader refused the input, cut to
// its first 40 characters.
void designText(const char* what, const std::string& text)
{
    S3dxInfo info;
    std::string outcome = "read";
    const double s = bench::best(3, [&] {
        try {
            readS3dxText(text, "bench.s3dx", info);
        } catch (const std::runtime_error& e) {
            outcome = e.what();
        }
    });
    // Integer division truncates the size, so 280 KB of tags plus the fixture's other parts prints
    // as a whole number of kilobytes.
    std::printf("%-34s %7zu KB  %.3f s  (%s)\n", what, text.size() / 1024, s, outcome.substr(0, 40).c_str());
}

void stackedSquares(double side, int count)
{
    test::TempDir dir;
    const std::string path = dir.file("apiladas.stl");
    std::string text = "solid s\n";
    char line[200];
    // Two triangles per square, (0,0),(side,0),(side,side) and (0,0),(side,side),(0,side), which
    // together cover the whole side by side square. Layer k sits at z = k, so the squares stack 1
    // mm apart once loaded in mm.
    const double halves[2][6] = {{0, 0, side, 0, side, side}, {0, 0, side, side, 0, side}};
    for (int k = 0; k < count; ++k)
        for (const double* t : halves) {
            text += "facet normal 0 0 1\nouter loop\n";
            for (int c = 0; c < 3; ++c) {
                std::snprintf(line, sizeof line, "vertex %g %g %d\n", t[2 * c], t[2 * c + 1], k);
                text += line;
            }
            text += "endloop\nendfacet\n";
        }
    test::writeFile(path, text);
    LoadOptions opt;
    opt.units = "mm";
    std::string outcome = "loaded";
    // Timed once only, unlike the three runs used for the design texts.
    const double s = bench::best(1, [&] {
        try {
            loadBoard(path, opt);
        } catch (const std::runtime_error& e) {
            outcome = e.what();
        }
    });
    std::printf("%d stacked %.0f mm squares %7zu KB  %.3f s  (%s)\n", count, side, text.size() / 1024, s,
                outcome.substr(0, 40).c_str());
}

void appendPieces(int pieces)
{
    Mesh piece;
    // Each triangle repeats one vertex three times, so the piece has no area. Only the cost of
    // appending 20000 vertices and triangles per call is measured.
    for (int k = 0; k < 20000; ++k) {
        piece.vertices.push_back({double(k), 0, 0});
        piece.triangles.push_back({uint32_t(k), uint32_t(k), uint32_t(k)});
    }
    const double s = bench::best(3, [&] {
        // A fresh mesh per run makes each of the three runs append the same number of pieces.
        Mesh all;
        for (int k = 0; k < pieces; ++k)
            appendMesh(all, piece);
    });
    std::printf("appendMesh of %d pieces of 20000 triangles  %.3f s\n", pieces, s);
}

} // namespace

int main()
{
    std::string nested;
    // Opening tags "<n0><n1>…" are added until the text reaches 280 KiB and are never closed. They
    // are followed by one stray "</nothing>" and 4000 closing tags that match no opening tag.
    for (int k = 0; nested.size() < 280 * 1024; ++k)
        nested += "<n" + std::to_string(k) + ">";
    nested += "</nothing>";
    for (int k = 0; k < 4000; ++k)
        nested += "</x" + std::to_string(k) + ">";
    DesignParts deep;
    deep.before = nested;
    designText("280 KB of nested tags", test::designText(deep));

    std::string unclosed;
    // Opening curveDef tags with no closing tags, up to 407 KiB, go into the design's extra part
    // rather than before it.
    for (int k = 0; unclosed.size() < 407 * 1024; ++k)
        unclosed += "<curveDef" + std::to_string(k) + ">";
    DesignParts guides;
    guides.extra = unclosed;
    designText("407 KB of unclosed guide curves", test::designText(guides));

    // The same squares at 10, 90 and 180 layers show how the time grows with the stack height.
    stackedSquares(4990, 200);
    stackedSquares(1400, 200);
    stackedSquares(1000, 10);
    stackedSquares(1000, 90);
    stackedSquares(1000, 180);
    for (int pieces : {100, 200, 400})
        appendPieces(pieces);
}
