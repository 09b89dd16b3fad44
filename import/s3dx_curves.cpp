// Piecewise cubic Bezier curves of a design and their sampled profiles.
#include <algorithm>
#include <cmath>

#include "import/s3dx_read.h"

namespace cvl {

// Collects every Point3d in order, reading missing coordinates as 0; each search resumes at the
// end of the previous element.
std::vector<Vec3> parsePoint3dList(std::string_view content)
{
    std::vector<Vec3> points;
    size_t pos = 0;
    std::string_view inner;
    size_t end = 0;
    // The symmetry centre carries a point of its own that is not on the curve.
    if (findElement(content, "Symmetry_center", 0, inner, &end))
        pos = end;
    while (findElement(content, "Point3d", pos, inner, &end)) {
        points.push_back({elementNumber(inner, "x", 0), elementNumber(inner, "y", 0),
                          elementNumber(inner, "z", 0)});
        pos = end;
    }
    return points;
}

// Returns false when any of the three lists is missing, or unless there are at least two controls
// and both tangent lists match their count. The curve is filled even on a false return.
bool parseBezier3d(std::string_view content, BezierCurve& curve)
{
    std::string_view controls, t1, t2;
    if (!findElement(content, "Control_points", 0, controls)
        || !findElement(content, "Tangents_1", 0, t1) || !findElement(content, "Tangents_2", 0, t2))
        return false;
    curve.name = elementText(content, "Name");
    curve.controls = parsePoint3dList(controls);
    curve.tangents1 = parsePoint3dList(t1);
    curve.tangents2 = parsePoint3dList(t2);
    return curve.controls.size() > 1 && curve.tangents1.size() == curve.controls.size()
           && curve.tangents2.size() == curve.controls.size();
}

// Segment i is a cubic Bezier from controls[i] to controls[i+1], with tangents2[i] as the outgoing
// handle and tangents1[i+1] as the incoming one. Lists that are too short or mismatched give an
// empty result.
std::vector<Vec3> sampleBezier(const BezierCurve& curve, int steps)
{
    std::vector<Vec3> out;
    size_t n = curve.controls.size();
    if (n < 2 || steps < 1 || curve.tangents1.size() < n || curve.tangents2.size() < n)
        return out;
    out.reserve(1 + (n - 1) * size_t(steps));
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec3& p0 = curve.controls[i];
        const Vec3& p1 = curve.tangents2[i];
        const Vec3& p2 = curve.tangents1[i + 1];
        const Vec3& p3 = curve.controls[i + 1];
        // Later segments start at k = 1 so shared endpoints appear once: 3 controls at 60 steps
        // give 1 + 2 * 60 = 121 points.
        for (int k = i == 0 ? 0 : 1; k <= steps; ++k) {
            double t = double(k) / steps;
            double s = 1 - t;
            double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
            out.push_back({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                           b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y,
                           b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z});
        }
    }
    return out;
}

// Pairs x with y for a top profile and with z otherwise. After a stable sort, a point within 1e-9
// of the last kept x is dropped, so the first in file order wins and xs rises strictly.
Profile buildProfile(const std::vector<Vec3>& points, bool top)
{
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(points.size());
    for (const Vec3& p : points)
        pairs.emplace_back(p.x, top ? p.y : p.z);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Profile profile;
    for (const auto& [x, v] : pairs) {
        if (profile.xs.empty() || x > profile.xs.back() + 1e-9) {
            profile.xs.push_back(x);
            profile.values.push_back(v);
        }
    }
    return profile;
}

// Clamps to the end values outside the range and interpolates linearly inside; an empty profile
// gives 0. Example: xs {0, 10}, values {2, 4} and x = 2.5 give 2.5.
double profileAt(const Profile& profile, double x)
{
    const auto& xs = profile.xs;
    if (xs.empty())
        return 0;
    if (x <= xs.front())
        return profile.values.front();
    if (x >= xs.back())
        return profile.values.back();
    // upper_bound finds the first x above the query; the clamps above keep k between 1 and size -
    // 1.
    size_t k = size_t(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    double f = (x - xs[k - 1]) / std::max(xs[k] - xs[k - 1], 1e-12);
    return profile.values[k - 1] + (profile.values[k] - profile.values[k - 1]) * f;
}

// x is set to 0. y is scaled so maxY maps to 1, and z so that z0 to z0 + zRange maps to 0 to 1.
Vec3 normalizeSectionPoint(const Vec3& p, double maxY, double z0, double zRange)
{
    return {0, p.y / maxY, (p.z - z0) / zRange};
}

// Stations within 1e-6 of each other count as the same.
bool hasStation(const std::vector<CrossSection>& sections, const CrossSection& candidate)
{
    for (const CrossSection& s : sections)
        if (std::abs(s.station - candidate.station) <= 1e-6)
            return true;
    return false;
}

// An empty list passes.
bool sameControlCount(const std::vector<CrossSection>& sections, size_t count)
{
    for (const CrossSection& s : sections)
        if (s.controls.size() != count)
            return false;
    return true;
}

} // namespace cvl
