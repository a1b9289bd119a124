#include "edgetriangle/edge/EdgeExtraction.h"

#include "edgetriangle/edge/Numeric.h"
#include "edgetriangle/engine/Engine.h"

namespace edge = edgetriangle::edge;

void CEdgeTriangle::CalculateEdgePosition(int subpixel, double positive, double negative,
                                          int iteration)
{
    edge::CalculateEdgePosition(m_EdgeData, m_EdgeType, m_EdgeResult, subpixel, positive, negative,
                                iteration);
}

int CEdgeTriangle::CalculateInterpolateLinear(CEdgeResult& edge, double threshold)
{
    return edge::CalculateInterpolateLinear(m_EdgeData, edge, threshold);
}

int CEdgeTriangle::CalculateInterpolateQuadratic(CEdgeResult& edge)
{
    return edge::CalculateInterpolateQuadratic(m_EdgeData, edge);
}

int CEdgeTriangle::CalculateInterpolateGaussian(CEdgeResult& edge, int polarity)
{
    return edge::CalculateInterpolateGaussian(m_EdgeData, edge, polarity);
}

int CEdgeTriangle::CalculateInterpolateQuadraticRegression(CEdgeResult& edge)
{
    return edge::CalculateInterpolateQuadraticRegression(m_EdgeData, m_EdgeType, edge);
}

int CEdgeTriangle::CalculateInterpolateGaussianRegression(CEdgeResult& edge, int polarity)
{
    return edge::CalculateInterpolateGaussianRegression(m_EdgeData, m_EdgeType, edge, polarity);
}

int CEdgeTriangle::CalculateInterpolateGaussianRegressionReweight(CEdgeResult& edge, int polarity,
                                                                  int iterations)
{
    return edge::CalculateInterpolateGaussianRegressionReweight(m_EdgeData, m_EdgeType, edge,
                                                                polarity, iterations);
}

int CEdgeTriangle::GetEdgeLeftPosition(int polarity, int searchType, int start, int end,
                                       double& position)
{
    return edge::GetEdgeLeftPosition(m_EdgeResult, polarity, searchType, start, end, position);
}

int CEdgeTriangle::GetEdgeRightPosition(int polarity, int searchType, int start, int end,
                                        double& position)
{
    return edge::GetEdgeRightPosition(m_EdgeResult, polarity, searchType, start, end, position);
}

void CEdgeTriangle::GetMinLocation(float* raster, int width, int height, int stride, int& x,
                                   int& y, double& value)
{
    edge::GetMinLocation(raster, width, height, stride, x, y, value);
}

void CEdgeTriangle::GetMaxLocation(float* raster, int width, int height, int stride, int& x,
                                   int& y, double& value)
{
    edge::GetMaxLocation(raster, width, height, stride, x, y, value);
}
