#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/calibration/Calibration.h>

namespace edgetriangle::tool {

// One marker on the measurement plane, in the calibration's unit. Line:
// first, second and length (signed like the pixel length); circle: centre
// and radius; ellipse: centre, full axes and the major axis' angle in
// degrees from plane X towards plane Y, in [0, 180).
struct PlaneMarker {
    bool measured = false;
    std::string reason;  // why not, when the marker was measured in pixels
    double firstX = 0, firstY = 0, secondX = 0, secondY = 0, length = 0;
    double centreX = 0, centreY = 0, radius = 0;
    double major = 0, minor = 0, angle = 0;
};

struct PlaneResults {
    std::vector<PlaneMarker> markers;         // one per marker result
    std::vector<CResultFormula> formulas;     // evaluated on the plane values
};

// Source-frame points of a circle's or ellipse's contour; empty: the fitted
// curve in the image stands in for it.
using ContourPoints = std::vector<std::pair<double, double>>;
// A model-frame point (the markers' frame) placed in the source image.
using ToSource = std::function<void(double x, double y, double& sx, double& sy)>;

// The marker mapped onto the plane. The points that were measured are
// mapped: a line's edges (on the middle of the rows or columns it averages),
// a circle's or ellipse's contour, refitted there.
PlaneMarker MapMarker(const CCalibration& calibration, int type, const CResultMarker& marker, const ToSource& place,
                      const ContourPoints& contour);

// Every measured marker mapped, then the recipe's formulas evaluated a
// second time on the plane values.
PlaneResults MapResults(const CCalibration& calibration, const CRecipeTriangle& recipe,
                        const CResultTriangle& results, const ToSource& place,
                        const std::vector<ContourPoints>& contours);

}  // namespace edgetriangle::tool
