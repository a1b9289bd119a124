#pragma once

#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::tool {

struct Inspection {
    std::string source;
    std::string error;         // set when the source image could not be read
    int code = 0;              // ProcessTriangle's result
    CResultTriangle results;
    bool ok() const;           // code 1 and every record 1
};

// Inspects every source with its own engine per thread; the results come
// back in input order. Progress goes to stderr when it is a terminal.
std::vector<Inspection> InspectAll(const CQelImageData& model, const CRecipeTriangle& recipe,
                                   const std::vector<std::string>& sources, unsigned jobs);

// The found model's top-left: what turns marker results (model frame) into
// source-image coordinates.
bool ModelOrigin(const CResultTriangle& results, double& x, double& y);

}  // namespace edgetriangle::tool
