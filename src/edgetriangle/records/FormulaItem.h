#pragma once

#include "edgetriangle/Export.h"

// One operand of a formula's item form and the operator joining it to the next.
class EDGETRIANGLE_API CFormulaItem {
public:
    int m_ValueType = 0;     // 0 constant; 1 C, 2 F, 3 S, 4 L, 5 A
    int m_Operator = 0;      // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
    double m_Value = 0.0;
    int m_MarkerIndex = -1;  // marker number as written (from 1); -1 when none

    void Reset() { *this = CFormulaItem(); }
};
