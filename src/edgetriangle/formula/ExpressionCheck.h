#pragma once

#include <cstddef>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"

namespace edgetriangle::formula {

// The code the parser (ExpressionParser.h) gives a formulation's expression
// once its references stand for numbers (a known quantity letter for a
// number, any other reference kept as written): 0 when it parses, -1 also
// when memory runs out. A malformed reference, or one not below
// markerCount, gives 0: that is CheckFormulation's finding.
EDGETRIANGLE_API int ExpressionParseCode(const CString& formulation, std::size_t markerCount) noexcept;

}  // namespace edgetriangle::formula
