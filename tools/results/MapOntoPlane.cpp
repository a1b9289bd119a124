#include "MapOntoPlane.h"

#include "PartPlacement.h"

#include <cmath>
#include <vector>

namespace edgetriangle::tool {
namespace {

// The edge points a refined circle or ellipse was fitted to, in the source
// frame; empty (the fitted curve then stands in) for a pixel chain.
ContourPoints RefinedContour(const Inspection& inspection, std::size_t index, const CRecipeMarker& marker,
                             const PartPlacement& placement)
{
    if (index >= inspection.contours.size() || marker.m_TypeContour != 1) return {};
    ContourPoints contour;
    for (const edge::CContourPoint& p : inspection.contours[index])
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
            contours.push_back(r.m_ResultMarker[i].m_Status == status::kSuccess
                                   ? RefinedContour(inspection, i, recipe.m_RecipeMarker[i], placement)
                                   : ContourPoints());
        inspection.plane = MapResults(calibration, recipe, r, place, contours);
        return true;
    }
    // Without the model's place no marker has a source position.
    CResultTriangle unplaced = inspection.results;
    for (CResultMarker& m : unplaced.m_ResultMarker) m.m_Status = status::kNotRun;
    inspection.plane = MapResults(calibration, recipe, unplaced, place, {});
    return true;
}

}  // namespace edgetriangle::tool
