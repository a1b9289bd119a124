#include "edgetriangle/imagelib/DataFitting.h"

// Placeholder until the fits land.
int CQelDataFitting::PolynomialFitting(const std::vector<double>&, const std::vector<double>&, std::vector<double>&, int) { return 0; }
int CQelDataFitting::GaussianFitting(const std::vector<double>&, const std::vector<double>&, std::vector<double>&) { return 0; }
int CQelDataFitting::IRLS_GaussianFitting(const std::vector<double>&, const std::vector<double>&, std::vector<double>&, int, double, double) { return 0; }
int CQelDataFitting::CircleFitting(const std::vector<double>&, const std::vector<double>&, std::vector<double>&) { return 0; }
int CQelDataFitting::EllipseFitting(const std::vector<double>&, const std::vector<double>&, std::vector<double>&) { return 0; }
