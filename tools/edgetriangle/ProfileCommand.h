#pragma once

#include <ostream>
#include <string>

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::tool {

// Measures one line marker (numbered from 1) of a recipe on an image in the
// model's frame and prints its profiles and edges; with a plot path, draws
// both profiles with the thresholds and the chosen edges. Exit code.
int RunProfile(const std::string& recipePath, const std::string& imagePath, int marker,
               const std::string& plotPath, std::ostream& out);

}  // namespace edgetriangle::tool
