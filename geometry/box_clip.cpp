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

namespace {

// Whether the path's bounds lie wholly in the box, wholly off it, or across its border.
enum class Reach : uint8_t { Within, Off, Across };

Reach reachOf(const Path64& input, const Box& box)
{
    auto minX = input[0].X, maxX = minX, minY = input[0].Y, maxY = minY;
    for (const Point64& p : input) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    if (minX >= box.x0 && maxX <= box.x1 && minY >= box.y0 && maxY <= box.y1)
        return Reach::Within;
    if (maxX <= box.x0 || minX >= box.x1 || maxY <= box.y0 || minY >= box.y1)
        return Reach::Off;
    return Reach::Across;
}

// Repeated points say nothing about the region.
Path64 withoutRepeats(const Path64& input)
{
    Path64 path;
    path.reserve(input.size());
    for (const Point64& p : input)
        if (path.empty() || !(p == path.back()))
            path.push_back(p);
    while (path.size() > 1 && path.back() == path.front())
        path.pop_back();
    return path;
}

// Which edges bound the clip: those through the inside, and those along the
// border that run the way the path turns (the region then lies on the box's
// side of them), counted in `bounding`. False when an edge crosses the
// border between two points.
bool markBoundingEdges(const Path64& path, const Box& box, bool ccw, std::vector<bool>& inside, size_t& bounding)
{
    const size_t n = path.size();
    const int64_t full = box.perimeter();
    for (size_t i = 0; i < n; ++i) {
        const Point64 &p = path[i], &q = path[(i + 1) % n];
        const Where a = box.where(p), b = box.where(q);
        if ((a == Where::In && b == Where::Out) || (a == Where::Out && b == Where::In))
            return false;
        bool bounds = false;
        if (a == Where::In || b == Where::In) {
            bounds = true;
        } else if (a == Where::On && b == Where::On) {
            if (box.sameSide(p, q)) {
                const bool forward = (box.along(q) - box.along(p) + full) % full < full / 2;
                bounds = forward == ccw;
            } else {
                bounds = true;
            }
        } else if (entersOpenRect(p, q, box.x0, box.y0, box.x1, box.y1)) {
            return false;
        }
        if (bounds) {
            inside[i] = true;
            ++bounding;
        }
    }
    return true;
}

// No edge of the path bounds the clip: the path goes round the box or
// passes it by.
bool clipWithoutBoundingEdges(const Path64& path, const Box& box, bool ccw, Paths64& out)
{
    const int around = pointInPolygon({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}, path);
    if (around < 0)
        return false;
    for (const Point64& p : path)
        if (around > 0 && box.where(p) == Where::On)
            return false;
    if (around > 0) {
        Path64 square{{box.x1, box.y1}, {box.x0, box.y1}, {box.x0, box.y0}, {box.x1, box.y0}};
        if (!ccw)
            std::reverse(square.begin(), square.end());
        out.push_back(std::move(square));
    }
    return true;
}

// A run of bounding edges from a border point to another: first and last
// point, the last taken modulo the path's size.
using Chain = std::pair<size_t, size_t>;

std::vector<Chain> boundingChains(const std::vector<bool>& inside)
{
    const size_t n = inside.size();
    std::vector<Chain> chains;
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
    return chains;
}

// The chains' ends in order along the border, and where each chain's exit
// stands in that order; false when two ends meet at one border point.
bool borderEvents(const Path64& path, const Box& box, const std::vector<Chain>& chains, std::vector<Event>& events,
                  std::vector<size_t>& exitAt)
{
    const size_t n = path.size();
    for (uint32_t c = 0; c < chains.size(); ++c) {
        events.push_back({box.along(path[chains[c].first % n]), c, true});
        events.push_back({box.along(path[chains[c].second % n]), c, false});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].at == events[i - 1].at)
            return false;
    exitAt.assign(chains.size(), 0);
    for (size_t i = 0; i < events.size(); ++i)
        if (!events[i].entry)
            exitAt[events[i].chain] = i;
    return true;
}

// Appends the box corners met walking the border from `from` to `to`, the
// way the path turns, in walking order.
void addCornersBetween(const Box& box, bool ccw, int64_t from, int64_t to, Path64& piece)
{
    const int64_t full = box.perimeter();
    const int64_t w = box.x1 - box.x0, h = box.y1 - box.y0;
    const std::pair<int64_t, Point64> corners[4] = {
        {0, {box.x0, box.y0}}, {w, {box.x1, box.y0}}, {w + h, {box.x1, box.y1}}, {2 * w + h, {box.x0, box.y1}}};
    auto walked = [&](int64_t p) { return ccw ? (p - from + full) % full : (from - p + full) % full; };
    const int64_t span = walked(to);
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
}

// From each exit the border runs the way the path turns to the next point,
// which must be an entry; the corners on the way join the piece.
bool joinChains(const Path64& path, const Box& box, bool ccw, const std::vector<Chain>& chains,
                const std::vector<Event>& events, const std::vector<size_t>& exitAt, Paths64& pieces)
{
    const size_t n = path.size(), m = events.size();
    std::vector<bool> used(chains.size(), false);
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
            addCornersBetween(box, ccw, events[e].at, next.at, piece);
            c = next.chain;
            if (c == first)
                break;
        }
        pieces.push_back(std::move(piece));
    }
    return true;
}

} // namespace

bool clipAtOwnPoints(const Path64& input, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Paths64& out)
{
    if (input.size() < 3 || x0 >= x1 || y0 >= y1)
        return true;
    const Box box{x0, y0, x1, y1};
    const Reach reach = reachOf(input, box);
    if (reach == Reach::Within)
        out.push_back(input);
    if (reach != Reach::Across)
        return true;

    const Path64 path = withoutRepeats(input);
    if (path.size() < 3)
        return false;
    const bool ccw = pathArea(path) > 0;
    std::vector<bool> inside(path.size());
    size_t bounding = 0;
    if (!markBoundingEdges(path, box, ccw, inside, bounding))
        return false;
    if (bounding == path.size()) {
        out.push_back(path);
        return true;
    }
    if (bounding == 0)
        return clipWithoutBoundingEdges(path, box, ccw, out);

    const std::vector<Chain> chains = boundingChains(inside);
    std::vector<Event> events;
    std::vector<size_t> exitAt;
    if (!borderEvents(path, box, chains, events, exitAt))
        return false;
    Paths64 pieces;
    if (!joinChains(path, box, ccw, chains, events, exitAt, pieces))
        return false;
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
