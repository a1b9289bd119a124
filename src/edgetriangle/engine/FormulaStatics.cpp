#include "edgetriangle/engine/Engine.h"

// Placeholder until formula evaluation lands.
int CEdgeTriangle::FormulaProcess()
{
    m_ResultTriangle.ResetResultFormula();
    if (m_ResultTriangle.m_ResultMarker.empty()) return -13;
    return -8;
}

int CEdgeTriangle::GetResultFormulation(const CString&, CString& resolved) { resolved.clear(); return 0; }
int CEdgeTriangle::CheckFormulationString(const CString&, CString&, CRecipeTriangle*) { return 0; }
