#include "FormulaSyntax.h"

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::tool {

std::string ExpressionProblem(const std::string& formulation, std::size_t markerCount)
{
    switch (formula::ExpressionParseCode(formulation, markerCount)) {
    case 0: return "";
    case -1: return "the expression is beyond the parser's capacity (32 pending operands or operators)";
    case -2: return "the expression has a syntax error (or a function with the wrong number of arguments)";
    case -3: return "the expression holds a character that starts no token (a reference with an unknown "
                    "quantity letter stays in the text)";
    case -5: return "the expression divides by a literal zero";
    case -6: return "the expression assigns to something that is not a variable";
    default: return "the expression is empty";
    }
}

}  // namespace edgetriangle::tool
