#include "StatusText.h"

#include <edgetriangle/records/Codes.h>

namespace edgetriangle::tool {

namespace {

// Values one stage reads one way and another stage another way.
static_assert(status::kNoSourceImage == status::kNoMeasuredImage);
static_assert(status::kWindowNotCut == status::kModelRectNotCut);
static_assert(status::kUnknownMethod == status::kNoModels);
static_assert(status::kModelNotFound == status::kNoModelResults);
static_assert(status::kUnknownMeasurement == status::kMarkerFailed);

}  // namespace

std::string StatusText(Stage stage, int code)
{
    const bool marker = stage == Stage::Marker;
    const bool model = stage == Stage::Model;
    switch (code) {
    case status::kSuccess:
        switch (stage) {
        case Stage::Run: return "success";
        case Stage::Model: return "found";
        case Stage::Marker: return "measured";
        case Stage::Formula: return "evaluated";
        }
        break;
    case status::kNotRun: return "not run";
    case status::kNoModelImage: return "no model image";
    case status::kNoSourceImage: return marker ? "no image to measure" : "no source image";
    case status::kWindowNotCut: return marker ? "region outside the image" : "found model rectangle cannot be cut";
    case status::kModelBandMissing: return "model band not available in the model image";
    case status::kSourceBandMissing: return "model band not available in the source image";
    case status::kUnknownMethod: return model ? "unknown matching method" : "recipe has no models";
    case status::kNoMarkers: return "recipe has no markers";
    case status::kNoFormulas: return "recipe has no formulas";
    case status::kModelNotFound: return model ? "model not found" : "no model results";
    case status::kUnknownMeasurement:
        return marker ? "unknown measure type or preprocessing" : "a marker was not measured";
    case status::kFormulaFailed: return "formula cannot be evaluated";
    case status::kFirstModelNotFound: return "first model not found";
    case status::kNoMarkerResults: return "no marker results";
    case status::kFirstEdgeMissing: return "first edge not found";
    case status::kSecondEdgeMissing: return "second edge not found";
    case status::kSobelFailed: return "Sobel preprocessing failed";
    case status::kContourFailed: return "no contour fitted";
    default: break;
    }
    return "unknown code";
}

const char* MeasureTypeName(int measureType)
{
    switch (measureType) {
    case measure::kLine: return "line";
    case measure::kCircle: return "circle";
    case measure::kEllipse: return "ellipse";
    default: return "unknown";
    }
}

}  // namespace edgetriangle::tool
