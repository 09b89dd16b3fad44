// The indexed clip bounds against the plain clip, on regions with long
// slanted edges, holes, several paths and corners on the cut lines.
#include <gtest/gtest.h>

#include <string>

#include "geometry/clip_bounds.h"
#include "geometry/polygons.h"
#include "path_fixtures.h"

using namespace cvl;
using fixtures::blob;
using fixtures::reversed;
using fixtures::um;

namespace {

void expectSameAsPlainClip(const Paths64& paths, const ClipBoundsIndex& index, const Box2& rect)
{
    SCOPED_TRACE(std::to_string(rect.x0) + ", " + std::to_string(rect.y0) + " .. " + std::to_string(rect.x1) +
                 ", " + std::to_string(rect.y1));
    const Paths64 clip = rectClip(paths, rect);
    Box2 fast;
    ASSERT_EQ(clippedBounds(index, rect, fast), !clip.empty());
    if (clip.empty())
        return;
    const Box2 slow = pathsBounds(clip);
    EXPECT_EQ(fast.x0, slow.x0);
    EXPECT_EQ(fast.y0, slow.y0);
    EXPECT_EQ(fast.x1, slow.x1);
    EXPECT_EQ(fast.y1, slow.y1);
}

} // namespace

TEST(ClippedBounds, AreThoseOfThePlainClip)
{
    // A long band with few, long slanted edges across it; a blob with a hole;
    // two blobs side by side (one path each); a comb whose teeth end on
    // whole millimetres, where the cuts fall.
    Path64 comb = um({{0, 0}, {100000, 0}, {100000, 40000}});
    for (int k = 9; k >= 0; --k) {
        comb.push_back({k * 10000 + 8000, 40000});
        comb.push_back({k * 10000 + 5000, 10000 + 2000 * k});
        comb.push_back({k * 10000, 40000});
    }
    const struct {
        const char* name;
        Paths64 paths;
    } cases[] = {
        {"band", {um({{-5000, -20000}, {60000, -20000}, {180000, -3000}, {400000, 0}, {420000, 30000},
                       {300000, 31000}, {130000, 20500}, {-5000, 18000}})}},
        {"holed blob", {blob(100, 0, 60, 300, 7), reversed(blob(95, 5, 25, 90, 3))}},
        {"two blobs", {blob(50, 0, 40, 200, 11), blob(160, 3, 45, 180, 5)}},
        {"comb", {comb}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipBoundsIndex index = clipBoundsIndex(c.paths);
        const Box2 b = pathsBounds(c.paths);
        std::vector<Box2> rects;
        uint32_t seed = 99;
        auto next = [&seed](double lo, double hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
        };
        for (int k = 0; k < 300; ++k) {
            const double a = next(b.x0 - 20, b.x1 + 20);
            rects.push_back({a, b.y0 - next(0, 5), a + next(0.5, 200), b.y1 + next(0, 5)});
        }
        // Exactly the paths' height, on corners, narrower than the paths
        // (clipped as they are), and empty.
        for (const Path64& p : c.paths)
            for (size_t i = 0; i < p.size(); i += 7)
                rects.push_back({toMm(p[i].X), b.y0, toMm(p[(i * 3) % p.size()].X) + 30, b.y1});
        rects.push_back({b.x0 + 10, b.y0 + 3, b.x1 - 10, b.y1 - 3});
        rects.push_back({b.x0 - 10, b.y0, b.x0, b.y1});
        rects.push_back({b.x1 - 20, b.y0, b.x1 - 20, b.y1});
        for (const Box2& r : rects)
            expectSameAsPlainClip(c.paths, index, r);
    }
}
