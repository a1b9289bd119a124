/*
 * Collects the outcomes of models, markers and formulas in three separate vectors. Getters,
 * setters and resets follow one pattern per list and use the helpers ElementAt and ReplaceList for
 * their checks. No member here compares the lengths with a recipe, so matching them is up to the
 * code that fills the lists.
 */
#include "edgetriangle/records/ResultTriangle.h"

#include "edgetriangle/records/ListOps.h"

using namespace edgetriangle::records;

void CResultTriangle::Reset()
{
    m_ResultModel.clear();
    m_ResultMarker.clear();
    m_ResultFormula.clear();
}

// Null for an index out of range; otherwise valid only until the list is reallocated or cleared.
CResultModel* CResultTriangle::GetResultModel(unsigned int index) { return ElementAt(m_ResultModel, index); }
unsigned int CResultTriangle::GetResultModelCount() const { return static_cast<unsigned int>(m_ResultModel.size()); }
void CResultTriangle::SetResultModel(const std::vector<CResultModel>& results) { ReplaceList(m_ResultModel, results); }
// The position comes from the call order, so a skipped model would shift all later results against
// their recipe entries.
void CResultTriangle::AddResultModel(const CResultModel& result) { m_ResultModel.push_back(result); }
void CResultTriangle::ResetResultModel() { m_ResultModel.clear(); }

CResultMarker* CResultTriangle::GetResultMarker(unsigned int index) { return ElementAt(m_ResultMarker, index); }
unsigned int CResultTriangle::GetResultMarkerCount() const { return static_cast<unsigned int>(m_ResultMarker.size()); }
void CResultTriangle::SetResultMarker(const std::vector<CResultMarker>& results) { ReplaceList(m_ResultMarker, results); }
void CResultTriangle::AddResultMarker(const CResultMarker& result) { m_ResultMarker.push_back(result); }
void CResultTriangle::ResetResultMarker() { m_ResultMarker.clear(); }

CResultFormula* CResultTriangle::GetResultFormula(unsigned int index) { return ElementAt(m_ResultFormula, index); }
unsigned int CResultTriangle::GetResultFormulaCount() const { return static_cast<unsigned int>(m_ResultFormula.size()); }
void CResultTriangle::SetResultFormula(const std::vector<CResultFormula>& results) { ReplaceList(m_ResultFormula, results); }
void CResultTriangle::AddResultFormula(const CResultFormula& result) { m_ResultFormula.push_back(result); }
void CResultTriangle::ResetResultFormula() { m_ResultFormula.clear(); }
