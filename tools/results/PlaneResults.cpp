#include "PlaneResults.h"

#include <cmath>
#include <limits>
#include <numbers>


namespace edgetriangle::tool {
namespace {

// Enough points on a fitted curve that stands in for the contour for the
// plane fit to follow its shape to far below a thousandth of a pixel.
constexpr int kCurvePoints = 72;

ContourPoints CurvePoints(int type, const CResultMarker& m, const ToSource& place)
{
    ContourPoints points;
    const double a = type == measure::kCircle ? m.m_Length : 0.5 * m.m_FirstX;
    const double b = type == measure::kCircle ? m.m_Length : 0.5 * m.m_SecondX;
    const double tilt = type == measure::kCircle ? 0 : m.m_Length * std::numbers::pi / 180;
    for (int i = 0; i < kCurvePoints; ++i) {
        const double t = 2 * std::numbers::pi * i / kCurvePoints;
        const double x = a * std::cos(t), y = b * std::sin(t);
        double sx = 0, sy = 0;
        place(m.m_CenterX + x * std::cos(tilt) - y * std::sin(tilt), m.m_CenterY + x * std::sin(tilt) + y * std::cos(tilt),
              sx, sy);
        points.emplace_back(sx, sy);
    }
    return points;
}

}  // namespace

PlaneMarker MapMarker(const CCalibration& calibration, int type, const CResultMarker& m, const ToSource& place,
                      const ContourPoints& contour)
{
    PlaneMarker plane;
    if (m.m_Status != status::kSuccess) return plane;
    if (type == measure::kLine) {
        double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
        place(m.m_FirstX, m.m_FirstY, u1, v1);
        place(m.m_SecondX, m.m_SecondY, u2, v2);
        if (!calibration.ImageToPlane(u1, v1, plane.firstX, plane.firstY, plane.reason) ||
            !calibration.ImageToPlane(u2, v2, plane.secondX, plane.secondY, plane.reason))
            return plane;
        const double distance = std::hypot(plane.secondX - plane.firstX, plane.secondY - plane.firstY);
        plane.length = m.m_Length < 0 ? -distance : distance;
        plane.centreX = 0.5 * (plane.firstX + plane.secondX);
        plane.centreY = 0.5 * (plane.firstY + plane.secondY);
        plane.measured = true;
        return plane;
    }
    if (type != measure::kCircle && type != measure::kEllipse) {
        plane.reason = "not a line, circle or ellipse marker";
        return plane;
    }
    const ContourPoints points = contour.empty() ? CurvePoints(type, m, place) : contour;
    std::vector<double> xs, ys, c;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const auto& [u, v] : points) {
        double x = 0, y = 0;
        if (!calibration.ImageToPlane(u, v, x, y, plane.reason)) return plane;
        xs.push_back(x);
        ys.push_back(y);
    }
    if (type == measure::kCircle) {
        if (!CQelDataFitting::CircleFitting(xs, ys, c)) {
            plane.reason = "the contour mapped onto the plane gives no circle";
            return plane;
        }
        plane.centreX = c[0];
        plane.centreY = c[1];
        plane.radius = c[2];
    } else {
        if (!CQelDataFitting::EllipseFitting(xs, ys, c)) {
            plane.reason = "the contour mapped onto the plane gives no ellipse";
            return plane;
        }
        plane.centreX = c[0];
        plane.centreY = c[1];
        plane.major = c[2];
        plane.minor = c[3];
        plane.angle = c[4];
    }
    plane.measured = true;
    return plane;
}

PlaneResults MapResults(const CCalibration& calibration, const CRecipeTriangle& recipe,
                        const CResultTriangle& results, const ToSource& place,
                        const std::vector<ContourPoints>& contours)
{
    PlaneResults plane;
    CResultTriangle onPlane = results;
    const ContourPoints none;
    for (std::size_t i = 0; i < results.m_ResultMarker.size(); ++i) {
        const CResultMarker& m = results.m_ResultMarker[i];
        const int type = i < recipe.m_RecipeMarker.size() ? recipe.m_RecipeMarker[i].m_MeasureType : m.m_MeasureType;
        PlaneMarker marker = MapMarker(calibration, type, m, place, i < contours.size() ? contours[i] : none);
        // The formulas read the same fields, now holding plane values.
        CResultMarker& r = onPlane.m_ResultMarker[i];
        // A marker without plane values fails every formula that reads it
        // (a reference to a value that is not finite does not resolve).
        if (!marker.measured) {
            const double none = std::numeric_limits<double>::quiet_NaN();
            r.m_FirstX = r.m_FirstY = r.m_SecondX = r.m_SecondY = r.m_CenterX = r.m_CenterY = r.m_Length = none;
        } else if (type == measure::kLine) {
            r.m_FirstX = marker.firstX, r.m_FirstY = marker.firstY;
            r.m_SecondX = marker.secondX, r.m_SecondY = marker.secondY;
            r.m_CenterX = marker.centreX, r.m_CenterY = marker.centreY;
            r.m_Length = marker.length;
        } else if (type == measure::kCircle) {
            r.m_CenterX = marker.centreX, r.m_CenterY = marker.centreY;
            r.m_Length = marker.radius;
        } else {
            r.m_CenterX = marker.centreX, r.m_CenterY = marker.centreY;
            r.m_FirstX = r.m_FirstY = marker.major;
            r.m_SecondX = r.m_SecondY = marker.minor;
            r.m_Length = marker.angle;
        }
        plane.markers.push_back(std::move(marker));
    }
    if (!recipe.m_RecipeFormula.empty() && !results.m_ResultFormula.empty()) {
        CEdgeTriangle::EvaluateFormulas(recipe, onPlane);
        plane.formulas = onPlane.m_ResultFormula;
    }
    return plane;
}

}  // namespace edgetriangle::tool
