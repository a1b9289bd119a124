#pragma once

#include "edgetriangle/Export.h"

// One template-matching model.
class EDGETRIANGLE_API CRecipeModel {
public:
    int m_TypeBand = 3;
    int m_TypeData = 0;
    int m_TypeMethod = 0;       // 0 single level, 1 pyramid
    double m_ScoreThres = 0.8;  // lowest accepted score, inclusive
    double m_ScoreStop = 0.95;  // pyramid: above it, jump to m_LevelSecond
    int m_Reserved = 1;
    int m_LevelFirst = 2;       // coarsest level, 1..4 (level L reduces by 2^(L-1))
    int m_LevelSecond = 1;      // finest level
    int m_LevelRange = 10;      // search margin in pixels at the next finer level
    int m_TypeSubpixel = 0;     // 1: sub-pixel centre at the finest level searched
    // Degrees: 0 searches translation only; 0 < R <= 180 finds the part at
    // any angle in [-R, R]; any other value (NaN included) fails the search.
    double m_AngleRange = 0.0;

    void Reset() { *this = CRecipeModel(); }
};
