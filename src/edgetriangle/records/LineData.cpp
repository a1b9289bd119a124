/*
 * Builds a line from two points and derives its length: (0, 0) and (3, 4) give 5.
 */
#include "edgetriangle/records/LineData.h"

#include <cmath>

CLineData::CLineData(double firstX, double firstY, double secondX, double secondY, double)
    : m_FirstX(firstX), m_FirstY(firstY), m_SecondX(secondX), m_SecondY(secondY),
      m_Length(std::sqrt((firstX - secondX) * (firstX - secondX) +
                         (firstY - secondY) * (firstY - secondY)))
{
}
