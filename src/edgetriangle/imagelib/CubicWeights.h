#pragma once

namespace edgetriangle::imagelib {

// Keys' cubic convolution (a = -0.5) for the four samples around a point at
// fraction f past the second: interpolating, so a whole-pixel shift gives the
// samples themselves, third-order accurate with 4 x 4 taps. It is the
// resampling behind the sub-pixel centre, the turned part and the pose fit.
inline void CubicWeights(double f, double w[4]) noexcept
{
    const double f2 = f * f, f3 = f2 * f;
    w[0] = -0.5 * f3 + f2 - 0.5 * f;
    w[1] = 1.5 * f3 - 2.5 * f2 + 1.0;
    w[2] = -1.5 * f3 + 2.0 * f2 + 0.5 * f;
    w[3] = 0.5 * f3 - 0.5 * f2;
}

}  // namespace edgetriangle::imagelib
