// Surface table of a design: every 0.2 cm a blended cross-section, tabulated
// as bottom and deck heights across the half width.
#include <algorithm>
#include <cmath>

#include "import/s3dx_surface.h"
#include "import/s3dx_surface_internal.h"

namespace cvl {

namespace {

// Spacing of the table's stations along x; together with the outline's length it fixes the station
// count in buildSurfaceTable.
constexpr double kStationStep = 0.2;   // cm
// Heights per half section, the same count for the bottom row and the deck row.
constexpr int kSamples = 160;

double clampFinite(double v, double lo, double hi)
{
    // Comparisons with NaN are all false, so std::clamp would hand NaN back unchanged; it is sent
    // to the low end instead, while infinities clamp like any other value.
    if (std::isnan(v))
        return lo;
    return std::clamp(v, lo, hi);
}

} // namespace

// Fractions of the half width at which each row is sampled: j = 0 gives 0 (centre) and the last j
// gives 1 (rail). With 160 samples, j = 80 gives r ≈ 0.497 and w ≈ 0.753. At least two entries, so
// `last` is never 0.
std::vector<double> sampleWeights(int samples)
{
    std::vector<double> w(size_t(std::max(samples, 2)));
    double last = double(w.size() - 1);
    for (size_t j = 0; j < w.size(); ++j) {
        double r = 1 - double(j) / last;
        w[j] = 1 - r * r;
    }
    return w;
}

// Blends the two sections whose stations bracket x and scales the unit-box result to the outline's
// half width and the rocker-to-deck thickness. Guide curves then pin single control points, and
// the curve is sampled. Needs at least one section, each holding controlCount points and handles.
std::vector<Vec3> sectionAt(const S3dxDesign& design, double x)
{
    const auto& secs = design.sections;
    size_t i = 0;
    // Walks to the last section whose station is at or below x: with stations 0 and 100 and x =
    // 25, i = 0 and t = 0.25. Past the last station, lower and upper are the same section and t
    // stays 0.
    while (i + 1 < secs.size() && x >= secs[i + 1].station)
        ++i;
    const CrossSection& lower = secs[i];
    const CrossSection& upper = secs[std::min(i + 1, secs.size() - 1)];
    double t = 0;
    if (upper.station > lower.station)
        t = std::clamp((x - lower.station) / (upper.station - lower.station), 0.0, 1.0);
    if (x < secs.front().station)
        t = 0;

    double g = 0;
    const auto& otl = design.outline;
    // Half width at x is the largest y among outline segments spanning x, linearly interpolated; a
    // vertical segment takes its midpoint. Where no segment spans x it stays 0 and is raised to
    // 0.001 below.
    for (size_t k = 0; k + 1 < otl.size(); ++k) {
        const Vec3& p = otl[k];
        const Vec3& q = otl[k + 1];
        if (x < std::min(p.x, q.x) || x > std::max(p.x, q.x))
            continue;
        double f = std::abs(q.x - p.x) < 1e-12 ? 0.5 : (x - p.x) / (q.x - p.x);
        g = std::max(g, p.y + (q.y - p.y) * f);
    }
    double hw = std::max(0.001, g);
    double r = profileAt(design.rocker, x);
    double d = profileAt(design.deck, x);
    // Thickness floor for where deck and rocker meet or cross.
    double h = std::max(0.01, d - r);

    size_t n = size_t(design.controlCount);
    BezierCurve curve;
    // Unit-box y scales by the half width; z scales by the thickness and shifts up by the rocker.
    // Every point gets the station's x.
    auto blend = [&](const std::vector<Vec3>& a, const std::vector<Vec3>& b, std::vector<Vec3>& out) {
        out.resize(n);
        for (size_t k = 0; k < n; ++k)
            out[k] = {x, ((1 - t) * a[k].y + t * b[k].y) * hw, ((1 - t) * a[k].z + t * b[k].z) * h + r};
    };
    blend(lower.controls, upper.controls, curve.controls);
    blend(lower.tangents1, upper.tangents1, curve.tangents1);
    blend(lower.tangents2, upper.tangents2, curve.tangents2);

    // A guide moves its control point and both handles by the same delta, so the handle offsets,
    // and with them the curve's direction there, are kept. Guide indices at or beyond the control
    // count are skipped.
    for (const GuideCurve& guide : design.guides) {
        size_t k = size_t(guide.index);
        if (k >= n)
            continue;
        double value = profileAt(guide.profile, x);
        if (guide.top) {
            double delta = value - curve.controls[k].y;
            curve.controls[k].y += delta;
            curve.tangents1[k].y += delta;
            curve.tangents2[k].y += delta;
        } else {
            double delta = value - curve.controls[k].z;
            curve.controls[k].z += delta;
            curve.tangents1[k].z += delta;
            curve.tangents2[k].z += delta;
        }
    }
    return sampleBezier(curve, 40);
}

// Tabulates z at the weighted y positions for the points between indices a and b, in either order,
// with the upper end clamped to the last point. Points are sorted by y so lower_bound finds the
// bracketing pair. Queries below the first or beyond the last point take that end's z. Heights
// leave in mm, converted from cm.
void tabulateSection(const std::vector<Vec3>& section, size_t a, size_t b, double halfWidth,
                     const std::vector<double>& weights, std::vector<float>& row)
{
    std::vector<std::pair<double, double>> pairs;
    size_t lo = std::min(a, b), hi = std::min(std::max(a, b), section.size() - 1);
    pairs.reserve(hi - lo + 1);
    for (size_t k = lo; k <= hi; ++k)
        pairs.emplace_back(section[k].y, section[k].z);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& p, const auto& q) { return p.first < q.first; });
    row.resize(weights.size());
    for (size_t j = 0; j < weights.size(); ++j) {
        double yq = halfWidth * weights[j];
        auto it = std::lower_bound(pairs.begin(), pairs.end(), yq,
                                   [](const auto& p, double v) { return p.first < v; });
        double z;
        if (it == pairs.begin()) {
            z = it->second;
        } else if (it == pairs.end()) {
            z = pairs.back().second;
        } else {
            const auto& prev = *(it - 1);
            double span = it->first - prev.first;
            z = span > 1e-12 ? prev.second + (it->second - prev.second) * (yq - prev.first) / span
                             : prev.second;
        }
        row[j] = float(z * 10);
    }
}

// Covers the outline's x extent with stations 0.2 cm apart: a 180 cm outline gives 900 + 1 = 901
// stations, and the last x is clamped to xmax. Each section is split at its widest point v: points
// 0..v form the bottom row and v..end the deck row, both sampled at the same weights.
std::shared_ptr<const SurfaceTable> buildSurfaceTable(const S3dxDesign& design)
{
    auto table = std::make_shared<SurfaceTable>();
    double xmin = 1e300, xmax = -1e300;
    for (const Vec3& p : design.outline) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
    }
    table->x0 = xmin;
    table->dx = kStationStep;
    table->samples = kSamples;
    table->stations = int(std::ceil((xmax - xmin) / kStationStep)) + 1;
    std::vector<double> weights = sampleWeights(kSamples);
    size_t count = size_t(table->stations);
    table->halfWidth.resize(count);
    table->bottom.assign(count, std::vector<float>(kSamples));
    table->deck.assign(count, std::vector<float>(kSamples));
    for (size_t c = 0; c < count; ++c) {
        double x = std::min(xmax, xmin + kStationStep * double(c));
        std::vector<Vec3> sec = sectionAt(design, x);
        size_t v = 0;
        for (size_t k = 1; k < sec.size(); ++k)
            if (sec[k].y > sec[v].y)
                v = k;
        // Floored so that the division by the half width in surfaceHeight stays finite.
        double hw = std::max(1e-4, sec[v].y);
        table->halfWidth[c] = hw;
        tabulateSection(sec, 0, v, hw, weights, table->bottom[c]);
        tabulateSection(sec, v, sec.size() - 1, hw, weights, table->deck[c]);
    }
    return table;
}

double stationHeight(const SurfaceTable& table, int c, double t, bool top)
{
    // Inverts sampleWeights: from t = 1 - (1 - u/(samples-1))^2 follows u = (1 - sqrt(1 -
    // t))(samples - 1). With 160 samples, t = 0.75 gives u = 79.5, so j = 79 and f = 0.5. j is
    // capped at samples - 2 so that j + 1 stays in the row; t = 1 gives j = 158 and f = 1.
    double u = (1 - std::sqrt(std::max(1 - t, 0.0))) * (table.samples - 1);
    int j = std::min(table.samples - 2, int(u));
    double f = u - j;
    const std::vector<float>& row = top ? table.deck[size_t(c)] : table.bottom[size_t(c)];
    return row[size_t(j) + 1] * f + (1 - f) * row[size_t(j)];
}

double surfaceHeight(const SurfaceTable& table, double x, double y, bool top)
{
    // x and y arrive in mm while the table is in cm, hence the division by 10. s is the fractional
    // station index clamped to the table, and c is capped so that c + 1 is a station.
    double s = clampFinite((x / 10 - table.x0) / table.dx, 0.0, double(table.stations - 1));
    int c = std::min(std::max(table.stations - 2, 0), int(s));
    if (table.stations < 2) {
        double t = clampFinite((std::abs(y) / 10) / std::max(1e-6, table.halfWidth[0]), 0.0, 1.0);
        return stationHeight(table, 0, t, top);
    }
    double f = s - c;
    // The half width is interpolated between the two stations first, so t is measured against the
    // local width. The two station heights at that same t are then blended by f.
    double hw = f * table.halfWidth[size_t(c) + 1] + (1 - f) * table.halfWidth[size_t(c)];
    double t = clampFinite((std::abs(y) / 10) / std::max(1e-6, hw), 0.0, 1.0);
    return stationHeight(table, c + 1, t, top) * f + stationHeight(table, c, t, top) * (1 - f);
}

SurfaceFn surfaceFunction(std::shared_ptr<const SurfaceTable> table)
{
    // The lambda holds the shared_ptr, so the table lives as long as any copy of the function.
    return [table = std::move(table)](double x, double y, bool top) {
        return surfaceHeight(*table, x, y, top);
    };
}

} // namespace cvl
