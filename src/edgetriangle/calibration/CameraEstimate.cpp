#include "CameraCalibration.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <opencv2/calib3d.hpp>

namespace {

std::vector<cv::Point3f> TargetPoints(const CCalibrationPattern& pattern)
{
    std::vector<cv::Point3f> points;
    for (int r = 0; r < pattern.m_Rows; ++r)
        for (int c = 0; c < pattern.m_Columns; ++c)
            points.emplace_back(static_cast<float>(c * pattern.m_Pitch), static_cast<float>(r * pattern.m_Pitch), 0.f);
    return points;
}

bool AllFinite(const cv::Mat& m)
{
    return m.empty() || cv::checkRange(m);
}

struct Fit {
    double rms = 0;
    cv::Mat camera, distortion, sdIntrinsic, sdExtrinsic, perView;
    std::vector<cv::Mat> rotations, translations;
};

bool Run(const std::vector<std::vector<cv::Point3f>>& object, const std::vector<std::vector<cv::Point2f>>& image,
         cv::Size size, int flags, const cv::Mat& guess, Fit& fit)
{
    fit.camera = guess.clone();
    fit.distortion = cv::Mat::zeros(5, 1, CV_64F);
    fit.rms = cv::calibrateCamera(object, image, size, fit.camera, fit.distortion, fit.rotations, fit.translations,
                                  fit.sdIntrinsic, fit.sdExtrinsic, fit.perView, flags,
                                  cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 200, 1e-12));
    return std::isfinite(fit.rms) && AllFinite(fit.camera) && AllFinite(fit.distortion) && AllFinite(fit.sdIntrinsic) &&
           fit.camera.at<double>(0, 0) > 0 && fit.camera.at<double>(1, 1) > 0;
}

}  // namespace

int CalibrateCamera(const std::vector<std::vector<CCalibrationPoint>>& views, int imageWidth, int imageHeight,
                    const CCalibrationPattern& pattern, int planeView, CCalibration& calibration,
                    CCalibrationReport& report, std::string& problem)
{
    const std::size_t expected = static_cast<std::size_t>(pattern.m_Columns) * pattern.m_Rows;
    if (views.empty()) {
        problem = "no view of the target";
        return 0;
    }
    if (planeView < 0 || static_cast<std::size_t>(planeView) >= views.size()) {
        problem = "the plane view is not one of the views";
        return 0;
    }
    if (imageWidth < 8 || imageHeight < 8 || imageWidth > 1000000 || imageHeight > 1000000) {
        problem = "the image size is out of range";
        return 0;
    }
    for (const auto& view : views)
        if (view.size() != expected || expected < 4) {
            problem = "a view does not hold every point of the target";
            return 0;
        }
    try {
        const std::vector<cv::Point3f> target = TargetPoints(pattern);
        std::vector<std::vector<cv::Point3f>> object(views.size(), target);
        std::vector<std::vector<cv::Point2f>> image;
        for (const auto& view : views) {
            std::vector<cv::Point2f> points;
            for (const CCalibrationPoint& p : view) points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
            image.push_back(std::move(points));
        }
        const cv::Size size(imageWidth, imageHeight);
        const bool planeOnly = views.size() == 1;
        Fit fit;
        if (planeOnly) {
            // Principal point at the centre, square pixels, one radial term.
            // A view square to the camera leaves the focal length free (it
            // trades against the distance): then it is held at a plain guess,
            // which changes nothing on that plane.
            cv::Mat guess = cv::Mat::eye(3, 3, CV_64F);
            double f = std::max(imageWidth, imageHeight);
            const cv::Mat init = cv::initCameraMatrix2D(object, image, size, 1.0);
            if (AllFinite(init) && init.at<double>(0, 0) > 0 && init.at<double>(0, 0) < 100.0 * f)
                f = init.at<double>(0, 0);
            guess.at<double>(0, 0) = guess.at<double>(1, 1) = f;
            guess.at<double>(0, 2) = 0.5 * (imageWidth - 1);
            guess.at<double>(1, 2) = 0.5 * (imageHeight - 1);
            const int flags = cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_FIX_PRINCIPAL_POINT | cv::CALIB_FIX_ASPECT_RATIO |
                              cv::CALIB_ZERO_TANGENT_DIST | cv::CALIB_FIX_K2 | cv::CALIB_FIX_K3;
            const bool ok = Run(object, image, size, flags, guess, fit);
            const double sdF = ok ? fit.sdIntrinsic.at<double>(0) : 0;
            if (!ok || !(sdF < 0.05 * fit.camera.at<double>(0, 0))) {
                if (!Run(object, image, size, flags | cv::CALIB_FIX_FOCAL_LENGTH, guess, fit)) {
                    problem = "the view does not constrain a plane calibration";
                    return 0;
                }
            }
        } else {
            const cv::Mat guess = cv::initCameraMatrix2D(object, image, size, 0);
            const int flags = cv::CALIB_USE_INTRINSIC_GUESS | cv::CALIB_FIX_K3;
            if (!AllFinite(guess) || !Run(object, image, size, flags, guess, fit)) {
                problem = "the views do not constrain the camera: tilt the target differently between views";
                return 0;
            }
            const double f = fit.camera.at<double>(0, 0);
            const double cx = fit.camera.at<double>(0, 2), cy = fit.camera.at<double>(1, 2);
            if (!(fit.sdIntrinsic.at<double>(0) < 0.05 * f) || !(fit.sdIntrinsic.at<double>(1) < 0.05 * f) ||
                !(fit.sdIntrinsic.at<double>(2) < 0.1 * imageWidth) ||
                !(fit.sdIntrinsic.at<double>(3) < 0.1 * imageHeight) || cx < 0 || cx > imageWidth || cy < 0 ||
                cy > imageHeight) {
                problem = "the views do not constrain the camera: tilt the target differently between views";
                return 0;
            }
        }

        CCalibration made;
        made.m_ImageWidth = imageWidth;
        made.m_ImageHeight = imageHeight;
        for (int i = 0; i < 9; ++i) made.m_CameraMatrix[i] = fit.camera.at<double>(i / 3, i % 3);
        for (int i = 0; i < 5; ++i) made.m_Distortion[i] = fit.distortion.at<double>(i);
        cv::Mat rotation;
        cv::Rodrigues(fit.rotations[planeView], rotation);
        for (int i = 0; i < 9; ++i) made.m_PlaneRotation[i] = rotation.at<double>(i / 3, i % 3);
        for (int i = 0; i < 3; ++i) made.m_PlaneTranslation[i] = fit.translations[planeView].at<double>(i);
        made.m_RmsPx = fit.rms;
        made.m_Views = static_cast<int>(views.size());
        made.m_Pattern = pattern.m_Text;
        if (!made.Check(problem)) {
            problem = "the fit gave no valid camera: " + problem;
            return 0;
        }

        CCalibrationReport made_report;
        made_report.m_RmsPx = fit.rms;
        made_report.m_PlaneOnly = planeOnly;
        for (std::size_t v = 0; v < views.size(); ++v) {
            std::vector<cv::Point2f> projected;
            cv::projectPoints(target, fit.rotations[v], fit.translations[v], fit.camera, fit.distortion, projected);
            CCalibrationViewResult view;
            double sum = 0;
            for (std::size_t i = 0; i < projected.size(); ++i) {
                const double dx = views[v][i].x - projected[i].x, dy = views[v][i].y - projected[i].y;
                view.m_Points.push_back(views[v][i]);
                view.m_Residual.push_back({dx, dy});
                sum += dx * dx + dy * dy;
            }
            view.m_RmsPx = std::sqrt(sum / static_cast<double>(projected.size()));
            made_report.m_Views.push_back(std::move(view));
        }
        const int planeFlags = planeOnly ? 1 : 0;
        const char* names[9] = {"fx", "fy", "cx", "cy", "k1", "k2", "p1", "p2", "k3"};
        const double values[9] = {fit.camera.at<double>(0, 0), fit.camera.at<double>(1, 1), fit.camera.at<double>(0, 2),
                                  fit.camera.at<double>(1, 2), made.m_Distortion[0], made.m_Distortion[1],
                                  made.m_Distortion[2], made.m_Distortion[3], made.m_Distortion[4]};
        for (int i = 0; i < 9; ++i) {
            CCalibrationParameter parameter;
            parameter.m_Name = names[i];
            parameter.m_Value = values[i];
            parameter.m_StdDev = fit.sdIntrinsic.at<double>(i);
            parameter.m_Fixed = i == 8 || (planeFlags && (i == 2 || i == 3 || i >= 5)) ||
                                (planeFlags && parameter.m_StdDev == 0);
            made_report.m_Parameters.push_back(parameter);
        }
        const char* pose[6] = {"plane rx", "plane ry", "plane rz", "plane tx", "plane ty", "plane tz"};
        for (int i = 0; i < 6; ++i) {
            CCalibrationParameter parameter;
            parameter.m_Name = pose[i];
            parameter.m_Value = i < 3 ? fit.rotations[planeView].at<double>(i) : fit.translations[planeView].at<double>(i - 3);
            parameter.m_StdDev = fit.sdExtrinsic.at<double>(6 * planeView + i);
            made_report.m_Parameters.push_back(parameter);
        }
        calibration = made;
        report = std::move(made_report);
        return 1;
    } catch (const cv::Exception& e) {
        problem = "the camera fit failed: " + e.err;
    } catch (const std::bad_alloc&) {
        problem = "out of memory";
    } catch (const std::exception& e) {
        problem = e.what();
    }
    return 0;
}
