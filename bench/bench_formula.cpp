// One formula of a recipe, the way an inspection runs it: references
// resolved against marker results, the text parsed, the tree evaluated.
#include <benchmark/benchmark.h>

#include <vector>

#include "edgetriangle/formula/ExpressionParser.h"
#include "edgetriangle/formula/FormulaProcessing.h"
#include "edgetriangle/formula/ReferenceResolver.h"

namespace {

using namespace edgetriangle::formula;

// BM_Parse and BM_Evaluate spell out the same expression with the numbers 140.75 and 100.25 in
// place of the two references, which comes to 40.5 * 0.5 = 20.25.
const char* const kFormulation = "([%1_S]-[%1_F])*0.5";

std::vector<CResultMarker> Markers()
{
    std::vector<CResultMarker> markers(2);
    markers[0].m_Direction = 1;
    markers[0].m_FirstX = 100.25;
    markers[0].m_SecondX = 140.75;
    markers[0].m_CenterX = 120.5;
    markers[0].m_Length = 40.5;
    markers[1].m_CenterY = 80.0;
    return markers;
}

void BM_ResolveParseEvaluate(benchmark::State& state)
{
    // Markers, formula text, expression and resolved string are made once, so the loop times the
    // three steps and not the set-up.
    const std::vector<CResultMarker> markers = Markers();
    const CString formulation = kFormulation;
    CFormulaExpression expression;
    CString resolved;
    for (auto _ : state) {
        double value = 0.0;
        // The success codes differ: the resolver reports 1, the parser and the evaluator 0. The ||
        // chain stops at the first step that fails.
        if (ResolveFormulation(formulation, markers, resolved) != 1 ||
            expression.Parse(resolved) != 0 || expression.Evaluate(value) != 0) {
            state.SkipWithError("formula failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ResolveParseEvaluate);

void BM_Resolve(benchmark::State& state)
{
    const std::vector<CResultMarker> markers = Markers();
    const CString formulation = kFormulation;
    CString resolved;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResolveFormulation(formulation, markers, resolved));
    }
}
BENCHMARK(BM_Resolve);

void BM_Parse(benchmark::State& state)
{
    CFormulaExpression expression;
    for (auto _ : state) benchmark::DoNotOptimize(expression.Parse("(140.750000-100.250000)*0.5"));
}
BENCHMARK(BM_Parse);

void BM_Evaluate(benchmark::State& state)
{
    CFormulaExpression expression;
    // Parsed once ahead of the loop; the iterations evaluate the same parsed expression again and
    // again.
    expression.Parse("(140.750000-100.250000)*0.5");
    for (auto _ : state) {
        double value = 0.0;
        benchmark::DoNotOptimize(expression.Evaluate(value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Evaluate);

// The whole stage for a recipe of ten such formulas.
void BM_ProcessFormulas10(benchmark::State& state)
{
    CRecipeTriangle recipe;
    for (int i = 0; i < 10; ++i) {
        CRecipeFormula formula;
        formula.m_ResultName = "half";
        formula.m_Formulation = kFormulation;
        recipe.AddRecipeFormula(formula);
    }
    CResultTriangle results;
    results.SetResultMarker(Markers());
    // One iteration covers all ten formulas, so a tenth of its time compares with one round of
    // BM_ResolveParseEvaluate.
    for (auto _ : state) benchmark::DoNotOptimize(ProcessFormulas(recipe, results));
}
BENCHMARK(BM_ProcessFormulas10);

}  // namespace

BENCHMARK_MAIN();
