#include <memory>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/formula/FormulaProgram.h"
#include "edgetriangle/formula/FormulaProcessing.h"
#include "edgetriangle/formula/ReferenceResolver.h"

CEdgeTriangle::ProgramSlot::ProgramSlot() noexcept = default;
CEdgeTriangle::ProgramSlot::ProgramSlot(const ProgramSlot&) noexcept {}
CEdgeTriangle::ProgramSlot& CEdgeTriangle::ProgramSlot::operator=(const ProgramSlot& other) noexcept
{
    if (this != &other) m_Program.reset();
    return *this;
}
CEdgeTriangle::ProgramSlot::~ProgramSlot() = default;

edgetriangle::formula::CFormulaProgram& CEdgeTriangle::ProgramSlot::Get()
{
    if (!m_Program) m_Program = std::make_unique<edgetriangle::formula::CFormulaProgram>();
    return *m_Program;
}

int CEdgeTriangle::FormulaProcess()
{
    return edgetriangle::formula::ProcessFormulas(m_RecipeTriangle, m_ResultTriangle, m_FormulaProgram.Get());
}

int CEdgeTriangle::EvaluateFormulas(const CRecipeTriangle& recipe, CResultTriangle& results)
{
    // A host call outside the guarded entry points: nothing may throw out.
    try {
        return edgetriangle::formula::ProcessFormulas(recipe, results);
    } catch (...) {
        results.ResetResultFormula();
        return edgetriangle::status::kFormulaFailed;
    }
}

int CEdgeTriangle::GetResultFormulation(const CString& formulation, CString& resolved)
{
    // References are resolved against the markers of the latest measurement, which MarkerProcess
    // clears at each start.
    return edgetriangle::formula::ResolveFormulation(formulation, m_ResultTriangle.m_ResultMarker,
                                                     resolved);
}

int CEdgeTriangle::CheckFormulationString(const CString& formulation, CString& readable,
                                          CRecipeTriangle* recipe)
{
    // A host call outside the guarded entry points: nothing may throw out.
    try {
        return edgetriangle::formula::CheckFormulation(formulation, readable, recipe);
    } catch (...) {
        return 0;
    }
}
