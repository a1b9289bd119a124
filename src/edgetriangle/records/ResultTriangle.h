/*
 * Declares the container for the results of a run, with one vector each for models, markers and
 * formulas. Results are appended with the Add members or replaced as a whole with the Set members,
 * and are read by index or through a pointer to the list. Reset empties all three, while the Reset
 * members with a longer name empty one.
 */
#pragma once

#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/records/ResultFormula.h"
#include "edgetriangle/records/ResultMarker.h"
#include "edgetriangle/records/ResultModel.h"

// Results of one run; entry i of each list belongs to recipe entry i.
class EDGETRIANGLE_API CResultTriangle {
public:
    std::vector<CResultModel> m_ResultModel;
    std::vector<CResultMarker> m_ResultMarker;
    std::vector<CResultFormula> m_ResultFormula;

    void Reset();

    // Gives direct write access to the list itself, not to a copy; the pointer stays good as long
    // as this object lives.
    std::vector<CResultModel>* GetResultModel() { return &m_ResultModel; }
    CResultModel* GetResultModel(unsigned int index);
    unsigned int GetResultModelCount() const;
    void SetResultModel(const std::vector<CResultModel>& results);
    void AddResultModel(const CResultModel& result);
    void ResetResultModel();

    std::vector<CResultMarker>* GetResultMarker() { return &m_ResultMarker; }
    CResultMarker* GetResultMarker(unsigned int index);
    unsigned int GetResultMarkerCount() const;
    void SetResultMarker(const std::vector<CResultMarker>& results);
    void AddResultMarker(const CResultMarker& result);
    void ResetResultMarker();

    std::vector<CResultFormula>* GetResultFormula() { return &m_ResultFormula; }
    CResultFormula* GetResultFormula(unsigned int index);
    unsigned int GetResultFormulaCount() const;
    void SetResultFormula(const std::vector<CResultFormula>& results);
    void AddResultFormula(const CResultFormula& result);
    void ResetResultFormula();
};
