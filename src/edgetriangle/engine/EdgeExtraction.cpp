#include "edgetriangle/engine/Engine.h"

// Placeholder until edge extraction lands.
void CEdgeTriangle::CalculateEdgePosition(int, double, double, int) { m_EdgeResult.clear(); }
int CEdgeTriangle::CalculateInterpolateLinear(CEdgeResult&, double) { return 0; }
int CEdgeTriangle::CalculateInterpolateQuadratic(CEdgeResult&) { return 0; }
int CEdgeTriangle::CalculateInterpolateGaussian(CEdgeResult&, int) { return 0; }
int CEdgeTriangle::CalculateInterpolateQuadraticRegression(CEdgeResult&) { return 0; }
int CEdgeTriangle::CalculateInterpolateGaussianRegression(CEdgeResult&, int) { return 0; }
int CEdgeTriangle::CalculateInterpolateGaussianRegressionReweight(CEdgeResult&, int, int) { return 0; }
int CEdgeTriangle::GetEdgeLeftPosition(int, int, int, int, double&) { return 0; }
int CEdgeTriangle::GetEdgeRightPosition(int, int, int, int, double&) { return 0; }
void CEdgeTriangle::GetMinLocation(float*, int, int, int, int&, int&, double&) {}
void CEdgeTriangle::GetMaxLocation(float*, int, int, int, int&, int&, double&) {}
