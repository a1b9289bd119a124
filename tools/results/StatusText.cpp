#include "StatusText.h"

namespace edgetriangle::tool {

std::string StatusText(Stage stage, int code)
{
    switch (code) {
    case 1:
        switch (stage) {
        case Stage::Run: return "success";
        case Stage::Model: return "found";
        case Stage::Marker: return "measured";
        case Stage::Formula: return "evaluated";
        }
        break;
    case 0: return "not run";
    case -1: return "no model image";
    case -2: return stage == Stage::Marker ? "no image to measure" : "no source image";
    case -3:
        return stage == Stage::Marker ? "region outside the image"
                                      : "found model rectangle cannot be cut";
    case -4: return "model band not available in the model image";
    case -5: return "model band not available in the source image";
    case -6: return stage == Stage::Model ? "unknown matching method" : "recipe has no models";
    case -7: return "recipe has no markers";
    case -8: return "recipe has no formulas";
    case -9: return stage == Stage::Model ? "model not found" : "no model results";
    case -10:
        return stage == Stage::Marker ? "unknown measure type or preprocessing"
                                      : "a marker was not measured";
    case -11: return "formula cannot be evaluated";
    case -12: return "first model not found";
    case -13: return "no marker results";
    case -15: return "first edge not found";
    case -16: return "second edge not found";
    case -17: return "Sobel preprocessing failed";
    case -18: return "no contour fitted";
    default: break;
    }
    return "unknown code";
}

const char* MeasureTypeName(int measureType)
{
    switch (measureType) {
    case 0: return "line";
    case 1: return "circle";
    case 2: return "ellipse";
    default: return "unknown";
    }
}

}  // namespace edgetriangle::tool
