#include "PlaneInspection.h"

#include "PartPlacement.h"

#include <cmath>
#include <vector>

#include <edgetriangle/edge/CircleMeasurement.h>
#include <edgetriangle/edge/MarkerWindow.h>

namespace edgetriangle::tool {
namespace {

// The edge points a refined circle or ellipse was fitted to, in the source
// frame: the marker measured again on the found model's rectangle, as the
// engine measured it. Empty (the fitted curve then stands in) for a pixel
// chain, for a part found turned (the engine resamples it), or when the
// measurement does not come out as the engine's did.
ContourPoints RefinedContour(const CQelImageData& source, const PartPlacement& placement, const CRecipeMarker& marker,
                             const CResultMarker& result)
{
    const CResultModel& found = placement.found;
    if (placement.turned || marker.m_TypeContour != 1 || (marker.m_MeasureType != 1 && marker.m_MeasureType != 2)) return {};
    CQelImageData part, band;
    int width = 0;
    if (!source.GetSubImage(CRect(found.m_Left, found.m_Top, found.m_Right, found.m_Bottom), &part) ||
        !edge::MarkerWindowWidth(marker.m_RoiLeft, marker.m_RoiTop, marker.m_RoiWidth, marker.m_RoiHeight,
                                 part.GetWidth(), part.GetHeight(), width) ||
        !part.GetBandImage(marker.m_TypeBand, marker.m_RoiLeft, marker.m_RoiTop, width, marker.m_RoiHeight, &band))
        return {};
    CResultMarker again = result;
    std::vector<edge::CContourPoint> points;
    const int measured = marker.m_MeasureType == 1 ? edge::MeasureCircle(band, marker, again, &points)
                                                   : edge::MeasureEllipse(band, marker, again, &points);
    if (measured != 1 || again.m_CenterX != result.m_CenterX || again.m_CenterY != result.m_CenterY ||
        again.m_Length != result.m_Length)
        return {};
    ContourPoints contour;
    for (const edge::CContourPoint& p : points)
        if (p.m_Used) {
            double sx = 0, sy = 0;
            placement.Place(p.m_X + marker.m_RoiLeft, p.m_Y + marker.m_RoiTop, sx, sy);
            contour.emplace_back(sx, sy);
        }
    return contour;
}

}  // namespace

// The plane results of one inspection; false, with the inspection's error
// set, when the calibration was made for another image size.
bool MapOntoPlane(const CCalibration& calibration, const std::string& path, const CRecipeTriangle& recipe,
                  const CQelImageData& source, Inspection& inspection)
{
    if (source.GetWidth() != calibration.m_ImageWidth || source.GetHeight() != calibration.m_ImageHeight) {
        inspection.error = "is " + std::to_string(source.GetWidth()) + "x" + std::to_string(source.GetHeight()) +
                           ", the calibration" + (path.empty() ? std::string() : " " + path) + " was made for " + std::to_string(calibration.m_ImageWidth) +
                           "x" + std::to_string(calibration.m_ImageHeight) + " images";
        return false;
    }
    const PartPlacement placement = Placement(recipe, inspection);
    const ToSource place = [&](double x, double y, double& sx, double& sy) { placement.Place(x, y, sx, sy); };
    if (placement.located) {
        const CResultTriangle& r = inspection.results;
        std::vector<ContourPoints> contours;
        for (std::size_t i = 0; i < r.m_ResultMarker.size() && i < recipe.m_RecipeMarker.size(); ++i)
            contours.push_back(r.m_ResultMarker[i].m_Status == 1
                                   ? RefinedContour(source, placement, recipe.m_RecipeMarker[i], r.m_ResultMarker[i])
                                   : ContourPoints());
        inspection.plane = MapResults(calibration, recipe, r, place, contours);
        return true;
    }
    // Without the model's place no marker has a source position.
    CResultTriangle unplaced = inspection.results;
    for (CResultMarker& m : unplaced.m_ResultMarker) m.m_Status = 0;
    inspection.plane = MapResults(calibration, recipe, unplaced, place, {});
    return true;
}

}  // namespace edgetriangle::tool
