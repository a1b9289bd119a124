#pragma once

#include "edgetriangle/formula/FormulaProgram.h"
#include "edgetriangle/records/RecipeTriangle.h"
#include "edgetriangle/records/ResultTriangle.h"

namespace edgetriangle::formula {

// Evaluates every formula of the recipe over the marker results and
// replaces the formula results, one per formula in recipe order. -13 when
// there are no marker results, -8 when the recipe has no formulas (the
// formula results are then empty); otherwise 1, also when single formulas
// failed: those carry status -11 and value 0.0.
int ProcessFormulas(const CRecipeTriangle& recipe, CResultTriangle& results);

// The same results through a program kept between calls, made again first
// when it does not match the recipe's formulas and marker results. Throws
// std::bad_alloc, the formula results then empty.
int ProcessFormulas(const CRecipeTriangle& recipe, CResultTriangle& results, CFormulaProgram& program);

}  // namespace edgetriangle::formula
