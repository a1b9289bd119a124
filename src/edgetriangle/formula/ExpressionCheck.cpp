#include "edgetriangle/formula/ExpressionCheck.h"

#include <new>

#include "edgetriangle/formula/ExpressionParser.h"
#include "edgetriangle/formula/ReferenceResolver.h"

namespace edgetriangle::formula {

int ExpressionParseCode(const CString& formulation, std::size_t markerCount) noexcept
{
    try {
        CString text;
        const CResultMarker any;
        if (!RewriteReferences(formulation, markerCount, text,
                               [&](const CMarkerReference& reference, std::string_view token, CString& out) {
                                   double value = 0.0;
                                   if (MarkerQuantity(any, reference.m_Letter, value))
                                       out += "1";
                                   else
                                       out.append(token);
                                   return true;
                               }))
            return kExpressionDone;
        CFormulaExpression expression;
        return expression.Parse(text);
    } catch (const std::bad_alloc&) {
        return kOverCapacity;
    }
}

}  // namespace edgetriangle::formula
