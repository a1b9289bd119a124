#include "FormulaSyntax.h"

#include <cstdint>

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

std::string ReferenceProblem(const std::string& formulation, std::size_t markerCount)
{
    for (std::size_t open = formulation.find('['); open != std::string::npos; open = formulation.find('[', open + 1)) {
        formula::CMarkerReference reference;
        if (formula::ReadReference(formulation, open, markerCount, reference)) {
            open = reference.m_Close;
            continue;
        }
        const std::size_t close = formulation.find(']', open);
        std::string token = formulation.substr(open, close == std::string::npos ? std::string::npos : close - open + 1);
        if (token.size() > 40) token = token.substr(0, 40) + "…";
        if (formula::ReadReference(formulation, open, SIZE_MAX, reference) && reference.m_Index >= 0)
            return "the reference " + token + " names marker " + std::to_string(reference.m_Index + 1) +
                   ", but the recipe has " + std::to_string(markerCount) +
                   (markerCount == 1 ? " marker" : " markers") + ", numbered from 1";
        return "the reference " + token + " is not of the form [%N_Q] (N a marker number from 1, Q a quantity letter)";
    }
    return "";
}

}  // namespace edgetriangle::tool
