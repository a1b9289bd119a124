/*
 * Passes the engine's profile and edge calls on to the edge library. GetImageData and both
 * GetEdgeData forms start from an image and go through Guarded, so a throw becomes 0; the other
 * functions return the library's result directly. No engine member is touched here, so the calls
 * do not depend on one another.
 */
#include <new>

#include "edgetriangle/edge/Numeric.h"
#include "edgetriangle/edge/Profile.h"
#include "edgetriangle/engine/Engine.h"

// The kernel size is accepted and has no effect: the kernel follows from sigma.
namespace {

// Has one failure value where the entry points' Guarded takes one per stage; a host cannot tell a
// throw from another 0.
template <class Run>
int Guarded(Run&& run) noexcept
{
    try {
        return run();
    } catch (...) {
        return 0;
    }
}

}  // namespace

int CEdgeTriangle::GetImageData(CQelImageData* image, std::vector<double>& profile)
{
    return Guarded([&] { return edgetriangle::edge::GetImageData(image, profile); });
}

int CEdgeTriangle::GetEdgeData(CQelImageData* image, std::vector<double>& edge, int, double sigma)
{
    // Sigma alone is passed on: a size of 5 or 9 with sigma 1.4 makes the same call.
    return Guarded([&] { return edgetriangle::edge::GetEdgeData(image, edge, sigma); });
}

int CEdgeTriangle::GetEdgeData(int& band, CQelImageData* image, std::vector<double>& edge, int,
                               double sigma)
{
    return Guarded([&] { return edgetriangle::edge::GetEdgeData(band, image, edge, sigma); });
}

// Running total first, next value second, result returned: the shape std::accumulate expects of
// its operation.
double CEdgeTriangle::AbsSum(double total, double value) { return edgetriangle::edge::AbsSum(total, value); }
double CEdgeTriangle::Sum(double total, double value) { return edgetriangle::edge::Sum(total, value); }
double CEdgeTriangle::Square(double total, double value) { return edgetriangle::edge::Square(total, value); }
double CEdgeTriangle::Cubic(double total, double value) { return edgetriangle::edge::Cubic(total, value); }
double CEdgeTriangle::ForthPower(double total, double value)
{
    return edgetriangle::edge::ForthPower(total, value);
}

int CEdgeTriangle::CalculateImageValue(int direction, unsigned char* buffer, int width, int height,
                                       int stride, std::vector<double>& profile)
{
    return edgetriangle::edge::CalculateImageValue(direction, buffer, width, height, stride,
                                                   profile);
}

int CEdgeTriangle::CalculateEdgeValue(int direction, short* buffer, int width, int height,
                                      int stride, std::vector<double>& edge,
                                      std::vector<int>& types, double positive, double negative)
{
    // This form reads signed 16-bit values and takes no sigma; the profile forms below take one.
    return edgetriangle::edge::CalculateEdgeValue(direction, buffer, width, height, stride, edge,
                                                  types, positive, negative);
}

int CEdgeTriangle::CalculateEdgeValue(const std::vector<double>& profile,
                                      std::vector<double>& edge, int, double sigma)
{
    return edgetriangle::edge::CalculateEdgeValue(profile, edge, sigma);
}

int CEdgeTriangle::CalculateEdgeValue(const std::vector<double>& profile,
                                      std::vector<double>& edge, std::vector<int>& types,
                                      double positive, double negative, int, double sigma)
{
    // The types argument picks this form over the one above, which has no place for positive and
    // negative.
    return edgetriangle::edge::CalculateEdgeValue(profile, edge, types, positive, negative, sigma);
}
