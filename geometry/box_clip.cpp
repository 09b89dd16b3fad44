#include "geometry/box_clip.h"

#include <algorithm>

#include "geometry/polygons.h"

namespace cvl {
namespace {

__int128 cross128(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return __int128(ax) * by - __int128(ay) * bx;
}

enum class Where : uint8_t { In, On, Out };

struct Box {
    int64_t x0, y0, x1, y1;

    Where where(const Point64& p) const
    {
        if (p.X > x0 && p.X < x1 && p.Y > y0 && p.Y < y1)
            return Where::In;
        if (p.X >= x0 && p.X <= x1 && p.Y >= y0 && p.Y <= y1)
            return Where::On;
        return Where::Out;
    }

    // Distance along the border, counter-clockwise from (x0, y0), of a point on it.
    int64_t along(const Point64& p) const
    {
        const int64_t w = x1 - x0, h = y1 - y0;
        if (p.Y == y0 && p.X < x1)
            return p.X - x0;
        if (p.X == x1 && p.Y < y1)
            return w + (p.Y - y0);
        if (p.Y == y1 && p.X > x0)
            return w + h + (x1 - p.X);
        return 2 * w + h + (y1 - p.Y);
    }

    int64_t perimeter() const { return 2 * (x1 - x0) + 2 * (y1 - y0); }

    // Both points on one side of the border.
    bool sameSide(const Point64& p, const Point64& q) const
    {
        return (p.X == q.X && (p.X == x0 || p.X == x1)) || (p.Y == q.Y && (p.Y == y0 || p.Y == y1));
    }
};

struct Event {
    int64_t at;
    uint32_t chain;
    bool entry;
};

} // namespace

bool entersOpenRect(const Point64& p, const Point64& q, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (std::max(p.X, q.X) <= x0 || std::min(p.X, q.X) >= x1 || std::max(p.Y, q.Y) <= y0 ||
        std::min(p.Y, q.Y) >= y1)
        return false;
    if (p == q)
        return true;
    const int64_t dx = q.X - p.X, dy = q.Y - p.Y;
    int pos = 0, neg = 0;
    for (const auto& [cx, cy] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        const __int128 s = cross128(dx, dy, cx - p.X, cy - p.Y);
        pos += s > 0;
        neg += s < 0;
    }
    return pos > 0 && neg > 0;
}

bool clipAtOwnPoints(const Path64& input, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Paths64& out)
{
    if (input.size() < 3 || x0 >= x1 || y0 >= y1)
        return true;
    const Box box{x0, y0, x1, y1};
    auto minX = input[0].X, maxX = minX, minY = input[0].Y, maxY = minY;
    for (const Point64& p : input) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    if (minX >= x0 && maxX <= x1 && minY >= y0 && maxY <= y1) {
        out.push_back(input);
        return true;
    }
    if (maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1)
        return true;

    // Repeated points say nothing about the region.
    Path64 path;
    path.reserve(input.size());
    for (const Point64& p : input)
        if (path.empty() || !(p == path.back()))
            path.push_back(p);
    while (path.size() > 1 && path.back() == path.front())
        path.pop_back();
    const size_t n = path.size();
    if (n < 3)
        return false;
    const bool ccw = pathArea(path) > 0;
    const int64_t full = box.perimeter();

    // Which edges bound the clip: those through the inside, and those along
    // the border that run the way the path turns (the region then lies on
    // the box's side of them).
    std::vector<bool> inside(n);
    bool anyInside = false, anyOutside = false;
    for (size_t i = 0; i < n; ++i) {
        const Point64 &p = path[i], &q = path[(i + 1) % n];
        const Where a = box.where(p), b = box.where(q);
        if ((a == Where::In && b == Where::Out) || (a == Where::Out && b == Where::In))
            return false;
        if (a == Where::In || b == Where::In) {
            inside[i] = true;
        } else if (a == Where::On && b == Where::On) {
            if (box.sameSide(p, q)) {
                const bool forward = (box.along(q) - box.along(p) + full) % full < full / 2;
                inside[i] = forward == ccw;
            } else {
                inside[i] = true;
            }
        } else if (entersOpenRect(p, q, x0, y0, x1, y1)) {
            return false;
        }
        anyInside = anyInside || inside[i];
        anyOutside = anyOutside || !inside[i];
    }
    if (!anyOutside) {
        out.push_back(path);
        return true;
    }
    if (!anyInside) {
        // No edge of the path bounds the clip: the path goes round the box
        // or passes it by.
        const int around = pointInPolygon({(x0 + x1) / 2, (y0 + y1) / 2}, path);
        if (around < 0)
            return false;
        for (const Point64& p : path)
            if (around > 0 && box.where(p) == Where::On)
                return false;
        if (around > 0) {
            Path64 square{{x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}};
            if (!ccw)
                std::reverse(square.begin(), square.end());
            out.push_back(std::move(square));
        }
        return true;
    }

    // The runs of bounding edges, each from a border point to another.
    std::vector<std::pair<size_t, size_t>> chains;   // first and last point, the last taken modulo n
    size_t start = 0;
    while (inside[start] || !inside[(start + 1) % n])
        ++start;
    start = (start + 1) % n;
    for (size_t i = start; i < start + n;) {
        if (!inside[i % n]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (inside[j % n])
            ++j;
        chains.push_back({i, j});
        i = j;
    }
    std::vector<Event> events;
    for (uint32_t c = 0; c < chains.size(); ++c) {
        events.push_back({box.along(path[chains[c].first % n]), c, true});
        events.push_back({box.along(path[chains[c].second % n]), c, false});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].at == events[i - 1].at)
            return false;
    std::vector<size_t> exitAt(chains.size());
    for (size_t i = 0; i < events.size(); ++i)
        if (!events[i].entry)
            exitAt[events[i].chain] = i;

    // From each exit the border runs the way the path turns to the next
    // point, which must be an entry; the corners on the way join the piece.
    const int64_t w = x1 - x0, h = y1 - y0;
    const std::pair<int64_t, Point64> corners[4] = {
        {0, {x0, y0}}, {w, {x1, y0}}, {w + h, {x1, y1}}, {2 * w + h, {x0, y1}}};
    const size_t m = events.size();
    std::vector<bool> used(chains.size(), false);
    Paths64 pieces;
    for (uint32_t first = 0; first < chains.size(); ++first) {
        if (used[first])
            continue;
        Path64 piece;
        for (uint32_t c = first;;) {
            if (used[c])
                return false;
            used[c] = true;
            for (size_t k = chains[c].first; k < chains[c].second; ++k)
                piece.push_back(path[k % n]);
            piece.push_back(path[chains[c].second % n]);
            const size_t e = exitAt[c];
            const Event& next = events[ccw ? (e + 1) % m : (e + m - 1) % m];
            if (!next.entry)
                return false;
            // Border distance walked from the exit, the way the path turns.
            const int64_t from = events[e].at;
            auto walked = [&](int64_t p) { return ccw ? (p - from + full) % full : (from - p + full) % full; };
            const int64_t span = walked(next.at);
            // At most four corners, put in walking order as they come.
            std::pair<int64_t, Point64> between[4];
            int count = 0;
            for (const auto& [pos, corner] : corners)
                if (const int64_t d = walked(pos); d > 0 && d < span) {
                    int k = count++;
                    for (; k > 0 && between[k - 1].first > d; --k)
                        between[k] = between[k - 1];
                    between[k] = {d, corner};
                }
            for (int k = 0; k < count; ++k)
                piece.push_back(between[k].second);
            c = next.chain;
            if (c == first)
                break;
        }
        pieces.push_back(std::move(piece));
    }
    for (Path64& piece : pieces)
        out.push_back(std::move(piece));
    return true;
}

Paths64 clipToBox(const Paths64& paths, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    Paths64 out;
    for (const Path64& path : paths)
        if (!clipAtOwnPoints(path, x0, y0, x1, y1, out)) {
            Paths64 pieces = rectClip({path}, x0, y0, x1, y1);
            for (Path64& piece : pieces)
                out.push_back(std::move(piece));
        }
    return out;
}

} // namespace cvl
