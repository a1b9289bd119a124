#pragma once

#include <cstddef>
#include <string>

namespace edgetriangle::tool {

// Whether a formulation's expression parses once its references are
// resolved (every known quantity stands for a number). Empty when it does,
// else why the formula will fail with -11. References themselves are
// CheckFormulationString's business: a malformed one reads as parsing here.
std::string ExpressionProblem(const std::string& formulation, std::size_t markerCount);

// Why the first reference that names no marker does not, quoting it; empty
// when every reference reads.
std::string ReferenceProblem(const std::string& formulation, std::size_t markerCount);

}  // namespace edgetriangle::tool
