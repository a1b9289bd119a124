#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include "PlaneResults.h"

namespace edgetriangle::tool {

struct Inspection {
    std::string source;
    std::string error;         // set when the source image could not be read
    std::string overlayError;  // set when the overlay picture could not be written
    int code = 0;              // ProcessTriangle's result
    CResultTriangle results;
    int modelWidth = 0, modelHeight = 0;  // of the model image inspected with
    // Per marker result: the edge points of a refined contour, in the
    // marker window's pixels (CEdgeTriangle::GetContourPoints).
    std::vector<std::vector<edge::CContourPoint>> contours;
    std::vector<CResultModelNote> modelNotes;    // beside results' models: reasons, sub-pixel outcome
    std::vector<CResultMarkerNote> markerNotes;  // beside results' markers: reasons, contour fit
    std::optional<PlaneResults> plane;  // with a calibration: the results on the measurement plane
    bool ok() const;           // read, code 1 and every record 1 (the overlay aside)
};

// Runs after an inspection on the worker's thread, with the image that was
// inspected (for drawing); may fill overlayError.
using AfterInspection = std::function<void(std::size_t index, const CQelImageData& source, Inspection&)>;
// Receives each inspection, in input order, on the calling thread.
using Report = std::function<void(const Inspection&)>;

// Inspects every source on `jobs` threads, one engine per thread, and
// reports each result in input order as soon as it and all before it are
// done. A progress line goes to stderr when it is a terminal.
void InspectAll(const CQelImageData& model, const CRecipeTriangle& recipe,
                const std::vector<std::string>& sources, unsigned jobs, const AfterInspection& after,
                const Report& report);

// Reads inspection.source and inspects it with the engine; false, with
// inspection.error set, when the image cannot be read.
bool InspectFile(CEdgeTriangle& engine, const CRecipeTriangle& recipe, CQelImageData& source, Inspection& inspection);

// The found model's top-left: what turns marker results (model frame) into
// source-image coordinates.
bool ModelOrigin(const CResultTriangle& results, double& x, double& y);

}  // namespace edgetriangle::tool
