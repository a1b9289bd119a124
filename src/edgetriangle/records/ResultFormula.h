#pragma once

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"

// Outcome of one formula.
class EDGETRIANGLE_API CResultFormula {
public:
    int m_Status = 0;        // 1 evaluated, -11 failed
    CString m_ResultName;
    double m_Value = 0.0;    // 0.0 unless the status is 1

    void Reset() { *this = CResultFormula(); }
};
