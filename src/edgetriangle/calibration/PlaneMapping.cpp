#include "Calibration.h"

#include <cmath>

#include "LensModel.h"

using edgetriangle::calibration::Distort;
using edgetriangle::calibration::Undistort;

int CCalibration::ImageToPlane(double u, double v, double& x, double& y, std::string& reason) const
{
    const auto& K = m_CameraMatrix;
    const auto& R = m_PlaneRotation;
    const auto& t = m_PlaneTranslation;
    if (!std::isfinite(u) || !std::isfinite(v)) {
        reason = "the image point is not finite";
        return 0;
    }
    // Normalised, distorted: K = [fx s cx; 0 fy cy; 0 0 1].
    const double yd = (v - K[5]) / K[4];
    const double xd = (u - K[2] - K[1] * yd) / K[0];
    double xn = 0, yn = 0;
    if (!Undistort(m_Distortion, xd, yd, xn, yn)) {
        reason = "the point lies where the lens model does not invert (beyond the calibrated field)";
        return 0;
    }
    // Plane normal (third column of R) against the ray (xn, yn, 1).
    const double nx = R[2], ny = R[5], nz = R[8];
    const double along = nx * xn + ny * yn + nz;
    const double offset = nx * t[0] + ny * t[1] + nz * t[2];
    if (!(std::abs(along) > 1e-12)) {
        reason = "the point's ray runs parallel to the measurement plane";
        return 0;
    }
    const double s = offset / along;
    if (!(s > 0) || !std::isfinite(s)) {
        reason = "the measurement plane lies behind the camera at this point";
        return 0;
    }
    const double px = s * xn - t[0], py = s * yn - t[1], pz = s - t[2];
    const double X = R[0] * px + R[3] * py + R[6] * pz;
    const double Y = R[1] * px + R[4] * py + R[7] * pz;
    if (!std::isfinite(X) || !std::isfinite(Y)) {
        reason = "the point maps off the measurement plane";
        return 0;
    }
    x = X;
    y = Y;
    return 1;
}

int CCalibration::PlaneToImage(double x, double y, double& u, double& v, std::string& reason) const
{
    const auto& K = m_CameraMatrix;
    const auto& R = m_PlaneRotation;
    const auto& t = m_PlaneTranslation;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        reason = "the plane point is not finite";
        return 0;
    }
    const double cx = R[0] * x + R[1] * y + t[0];
    const double cy = R[3] * x + R[4] * y + t[1];
    const double cz = R[6] * x + R[7] * y + t[2];
    if (!(cz > 0)) {
        reason = "the plane point lies behind the camera";
        return 0;
    }
    const auto d = Distort(m_Distortion, cx / cz, cy / cz);
    const double uu = K[0] * d.x + K[1] * d.y + K[2];
    const double vv = K[4] * d.y + K[5];
    if (!std::isfinite(uu) || !std::isfinite(vv)) {
        reason = "the plane point projects to no finite image point";
        return 0;
    }
    u = uu;
    v = vv;
    return 1;
}

int CCalibration::UnitsPerPixel(double u, double v, double& units, std::string& reason) const
{
    double x0, y0, xu, yu, xv, yv;
    if (!ImageToPlane(u - 0.5, v, x0, y0, reason) || !ImageToPlane(u + 0.5, v, xu, yu, reason)) return 0;
    const double alongU = std::hypot(xu - x0, yu - y0);
    if (!ImageToPlane(u, v - 0.5, x0, y0, reason) || !ImageToPlane(u, v + 0.5, xv, yv, reason)) return 0;
    units = 0.5 * (alongU + std::hypot(xv - x0, yv - y0));
    return 1;
}
