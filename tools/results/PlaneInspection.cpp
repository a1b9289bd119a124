#include "PlaneInspection.h"

namespace edgetriangle::tool {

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
    double ox = 0, oy = 0;
    if (ModelOrigin(inspection.results, ox, oy)) {
        inspection.plane = MapResults(calibration, recipe, inspection.results, ox, oy, {});
        return true;
    }
    // Without the model's place no marker has a source position.
    CResultTriangle unplaced = inspection.results;
    for (CResultMarker& m : unplaced.m_ResultMarker) m.m_Status = 0;
    inspection.plane = MapResults(calibration, recipe, unplaced, 0, 0, {});
    return true;
}

}  // namespace edgetriangle::tool
