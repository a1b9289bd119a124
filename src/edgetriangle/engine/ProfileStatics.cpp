#include "edgetriangle/engine/Engine.h"

// Placeholder until the profile operations land.
int CEdgeTriangle::GetImageData(CQelImageData*, std::vector<double>&) { return 0; }
int CEdgeTriangle::GetEdgeData(CQelImageData*, std::vector<double>&, int, double) { return 0; }
int CEdgeTriangle::GetEdgeData(int&, CQelImageData*, std::vector<double>&, int, double) { return 0; }
double CEdgeTriangle::AbsSum(double total, double value) { return total + (value < 0 ? -value : value); }
double CEdgeTriangle::Sum(double total, double value) { return total + value; }
double CEdgeTriangle::Square(double total, double value) { return total + value * value; }
double CEdgeTriangle::Cubic(double total, double value) { return total + value * value * value; }
double CEdgeTriangle::ForthPower(double total, double value) { return total + value * value * value * value; }
int CEdgeTriangle::CalculateImageValue(int, unsigned char*, int, int, int, std::vector<double>& p) { p.clear(); return 0; }
int CEdgeTriangle::CalculateEdgeValue(int, short*, int, int, int, std::vector<double>& e, std::vector<int>& t, double, double) { e.clear(); t.clear(); return 0; }
int CEdgeTriangle::CalculateEdgeValue(const std::vector<double>&, std::vector<double>& e, int, double) { e.clear(); return 0; }
int CEdgeTriangle::CalculateEdgeValue(const std::vector<double>&, std::vector<double>& e, std::vector<int>& t, double, double, int, double) { e.clear(); t.clear(); return 0; }
