#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include <edgetriangle/calibration/Calibration.h>

#include "support/RenderedPlane.h"

namespace {

CCalibration Camera(std::array<double, 5> distortion, double tilt, double skew = 0)
{
    CCalibration camera;
    camera.m_ImageWidth = 1280;
    camera.m_ImageHeight = 960;
    camera.m_CameraMatrix = {1500, skew, 646.3, 0, 1490, 474.8, 0, 0, 1};
    camera.m_Distortion = distortion;
    camera.m_Views = 1;
    return edgetriangle::test_support::LookAt(camera, 1, 0.4, tilt, 0.2, 20, 12, 3, -2, 110);
}

struct LensCase {
    const char* name;
    std::array<double, 5> distortion;
    double tilt;
    double skew;
};

const LensCase kLenses[] = {
    {"pinhole", {0, 0, 0, 0, 0}, 0.0, 0},
    {"barrel, tilted", {-0.25, 0.07, 0.0008, -0.0006, 0}, 0.3, 0},
    {"pincushion, all terms, skew", {0.18, -0.05, -0.001, 0.0015, 0.01}, 0.7, 0.8},
};

TEST(PlaneMapping, ProjectsAsOpenCvDoesAndInvertsItself)
{
    for (const LensCase& lens : kLenses) {
        SCOPED_TRACE(lens.name);
        const CCalibration camera = Camera(lens.distortion, lens.tilt, lens.skew);
        cv::Mat K(3, 3, CV_64F), R(3, 3, CV_64F), rvec, t(3, 1, CV_64F), d(5, 1, CV_64F);
        for (int i = 0; i < 9; ++i) K.at<double>(i / 3, i % 3) = camera.m_CameraMatrix[i];
        for (int i = 0; i < 9; ++i) R.at<double>(i / 3, i % 3) = camera.m_PlaneRotation[i];
        for (int i = 0; i < 3; ++i) t.at<double>(i) = camera.m_PlaneTranslation[i];
        for (int i = 0; i < 5; ++i) d.at<double>(i) = camera.m_Distortion[i];
        cv::Rodrigues(R, rvec);
        std::vector<cv::Point3d> plane;
        for (double x = -20; x <= 60; x += 10)
            for (double y = -20; y <= 45; y += 5) plane.emplace_back(x, y, 0);
        std::vector<cv::Point2d> projected;
        cv::projectPoints(plane, rvec, t, K, d, projected);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            double u = 0, v = 0, x = 0, y = 0;
            std::string reason;
            ASSERT_EQ(camera.PlaneToImage(plane[i].x, plane[i].y, u, v, reason), 1) << reason;
            // OpenCV's projection leaves out the skew term.
            if (lens.skew == 0) {
                EXPECT_NEAR(u, projected[i].x, 1e-7);
                EXPECT_NEAR(v, projected[i].y, 1e-7);
            }
            ASSERT_EQ(camera.ImageToPlane(u, v, x, y, reason), 1) << reason;
            EXPECT_NEAR(x, plane[i].x, 1e-9);
            EXPECT_NEAR(y, plane[i].y, 1e-9);
        }
    }
}

TEST(PlaneMapping, ImageCornersOfAStrongLensMapBackOntoThemselves)
{
    const CCalibration camera = Camera({-0.25, 0.07, 0.0008, -0.0006, 0}, 0.3);
    for (double u : {0.0, 639.5, 1279.0})
        for (double v : {0.0, 479.5, 959.0}) {
            double x, y, uu, vv;
            std::string reason;
            ASSERT_EQ(camera.ImageToPlane(u, v, x, y, reason), 1) << reason;
            ASSERT_EQ(camera.PlaneToImage(x, y, uu, vv, reason), 1) << reason;
            EXPECT_NEAR(uu, u, 1e-8);
            EXPECT_NEAR(vv, v, 1e-8);
        }
}

TEST(PlaneMapping, PointsWithoutAPlaceOnThePlaneFailWithAReason)
{
    struct Case {
        const char* name;
        CCalibration camera;
        const char* reason;
    } cases[] = {
        // A plane seen almost edge-on: part of the image looks past its horizon.
        {"past the horizon", Camera({0, 0, 0, 0, 0}, 1.45), "behind the camera"},
        // A barrel that folds over inside the image.
        {"beyond the fold", Camera({-0.9, 0, 0, 0, 0}, 0.0), "does not invert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        bool failed = false;
        for (int v = 0; v < 960 && !failed; v += 8)
            for (int u = 0; u < 1280 && !failed; u += 8) {
                double x = 7, y = 8;
                if (!c.camera.ImageToPlane(u, v, x, y, reason)) {
                    failed = true;
                    EXPECT_EQ(x, 7);
                    EXPECT_EQ(y, 8);
                }
            }
        ASSERT_TRUE(failed);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    const CCalibration camera = Camera({0, 0, 0, 0, 0}, 1.45);
    double x = 7, y = 8, u = 1, v = 2;
    std::string reason;
    EXPECT_EQ(camera.ImageToPlane(std::nan(""), 10, x, y, reason), 0);
    EXPECT_NE(reason.find("not finite"), std::string::npos) << reason;
    // Far enough out on a steep plane, one side lies behind the camera.
    const bool behind = !camera.PlaneToImage(0, 1e7, u, v, reason) || !camera.PlaneToImage(0, -1e7, u, v, reason) ||
                        !camera.PlaneToImage(1e7, 0, u, v, reason) || !camera.PlaneToImage(-1e7, 0, u, v, reason);
    ASSERT_TRUE(behind);
    EXPECT_NE(reason.find("behind the camera"), std::string::npos) << reason;
}

TEST(PlaneMapping, UnitsPerPixelOfAPlaneSquareToAPinholeCamera)
{
    CCalibration camera;
    camera.m_ImageWidth = 100;
    camera.m_ImageHeight = 80;
    camera.m_CameraMatrix = {1000, 0, 50, 0, 1000, 40, 0, 0, 1};
    camera.m_PlaneRotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    camera.m_PlaneTranslation = {-5, -4, 100};
    camera.m_Views = 1;
    double units = 0, x = 0, y = 0;
    std::string reason;
    ASSERT_EQ(camera.UnitsPerPixel(50, 40, units, reason), 1);
    EXPECT_NEAR(units, 0.1, 1e-12);
    ASSERT_EQ(camera.ImageToPlane(0, 0, x, y, reason), 1);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    ASSERT_EQ(camera.ImageToPlane(30, 70, x, y, reason), 1);
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 7, 1e-12);
}

}  // namespace
