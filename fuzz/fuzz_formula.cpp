// Formulation texts: references resolved against fixed marker results
// (some of them not finite), then parsed and evaluated; the readable form;
// the formula parsed once and kept gives the resolved text's results bit
// for bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/formula/ExpressionParser.h"
#include "edgetriangle/formula/FormulaProcessing.h"
#include "edgetriangle/formula/ReferenceResolver.h"

namespace {

using namespace edgetriangle::formula;

// Fields not set here keep their defaults. The length of 1e300 is finite, but multiplying it by
// itself overflows, so even the finite set can lead to a non-finite result.
std::vector<CResultMarker> Markers(bool withNonFinite)
{
    std::vector<CResultMarker> markers(3);
    markers[0].m_Direction = 1;
    markers[0].m_FirstX = 100.25;
    markers[0].m_SecondX = 140.75;
    markers[0].m_CenterX = 120.5;
    markers[0].m_Length = 40.5;
    markers[1].m_CenterY = -80.0;
    markers[1].m_Length = 1e300;
    markers[2].m_FirstY = 0.1234567;
    if (withNonFinite) {
        markers[1].m_FirstY = std::numeric_limits<double>::infinity();
        markers[2].m_Length = std::numeric_limits<double>::quiet_NaN();
        markers[2].m_CenterY = -std::numeric_limits<double>::infinity();
    }
    return markers;
}

// Signs and zeros that change how the resolved text reads.
std::vector<CResultMarker> SignedMarkers()
{
    std::vector<CResultMarker> markers(3);
    markers[0].m_Direction = 1;
    markers[0].m_FirstX = -0.0;
    markers[0].m_SecondX = -4e-7;
    markers[0].m_CenterX = -12.5;
    markers[0].m_Length = 0.0;
    markers[1].m_FirstY = -1e300;
    markers[1].m_SecondY = 4e-7;
    markers[1].m_CenterY = -3.0;
    markers[1].m_Length = -0.25;
    markers[2].m_Length = -7.0;
    return markers;
}

void Check(bool condition)
{
    // An abort works in every build, whereas assert disappears when NDEBUG is defined.
    if (!condition) std::abort();
}

// Checks the return code contract: 0 is success and negative codes are errors. The caller reuses
// one expression for several texts, so a failed parse must also drop the tree of the previous
// text.
void ParseAndEvaluate(CFormulaExpression& expression, const CString& text)
{
    const int parsed = expression.Parse(text);
    Check(parsed <= 0 && parsed >= -7);
    Check((parsed == 0) == (expression.m_Root != nullptr));
    double value = 0.0;
    const int evaluated = expression.Evaluate(value);
    Check(evaluated <= 0 && evaluated >= -8);  // -8: a function outside its domain
    // After a failed parse, Evaluate must report -7. For example, a parse code of -3 requires a
    // null root and then -7 here.
    Check(parsed == 0 || evaluated == -7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    static const std::vector<CResultMarker> finite = Markers(false);
    static const std::vector<CResultMarker> mixed = Markers(true);
    const CString text(reinterpret_cast<const char*>(data), size);

    CRecipeTriangle recipe;
    recipe.SetRecipeMarker(std::vector<CRecipeMarker>(finite.size()));
    CString readable;
    const int checked = CEdgeTriangle::CheckFormulationString(text, readable, &recipe);
    CString untouched = "x";
    Check(CEdgeTriangle::CheckFormulationString(text, untouched, nullptr) == 0 && untouched == "x");

    CFormulaExpression expression;
    ParseAndEvaluate(expression, text);

    CString resolved;
    const int resolvedFinite = ResolveFormulation(text, finite, resolved);
    // Both walk the references alike; only the values differ.
    Check(resolvedFinite == checked);
    if (resolvedFinite == 1) ParseAndEvaluate(expression, resolved);
    if (ResolveFormulation(text, mixed, resolved) == 1) ParseAndEvaluate(expression, resolved);

    recipe.AddRecipeFormula(CRecipeFormula());
    recipe.m_RecipeFormula[0].m_Formulation = text;
    CResultTriangle results;
    results.SetResultMarker(mixed);
    Check(ProcessFormulas(recipe, results) == 1);
    Check(results.GetResultFormulaCount() == 1);
    const CResultFormula& result = results.m_ResultFormula[0];
    Check(result.m_Status == 1 || (result.m_Status == -11 && result.m_Value == 0.0));

    static const std::vector<CResultMarker> signedMarkers = SignedMarkers();
    CFormulaProgram program;
    for (const std::vector<CResultMarker>* markers : {&finite, &mixed, &signedMarkers}) {
        CResultTriangle text, kept;
        text.SetResultMarker(*markers);
        kept.SetResultMarker(*markers);
        Check(ProcessFormulas(recipe, text) == 1 && ProcessFormulas(recipe, kept, program) == 1);
        const CResultFormula& a = text.m_ResultFormula[0];
        const CResultFormula& b = kept.m_ResultFormula[0];
        Check(a.m_Status == b.m_Status && std::memcmp(&a.m_Value, &b.m_Value, sizeof a.m_Value) == 0);
    }
    return 0;
}
