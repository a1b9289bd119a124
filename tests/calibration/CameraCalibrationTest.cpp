#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <edgetriangle/calibration/CameraCalibration.h>

#include "support/RenderedPlane.h"

namespace {

using edgetriangle::test_support::LookAt;
using edgetriangle::test_support::RenderPlane;

constexpr double kDeg = std::numbers::pi / 180;

CCalibration TrueCamera()
{
    CCalibration camera;
    camera.m_ImageWidth = 640;
    camera.m_ImageHeight = 480;
    camera.m_CameraMatrix = {800, 0, 322.5, 0, 800, 237.0, 0, 0, 1};
    camera.m_Distortion = {-0.2, 0.05, 0.0005, -0.0004, 0};
    camera.m_Views = 1;
    return camera;
}

// A 7x5 board of 4 mm squares seen from about 120 mm.
std::vector<CCalibration> Poses(int count)
{
    std::vector<CCalibration> poses;
    for (int i = 0; i < count; ++i) {
        const double axis = i * 67 * kDeg, tilt = (i == 0 ? 12 : 20 + 5 * (i % 4)) * kDeg;
        poses.push_back(LookAt(TrueCamera(), std::cos(axis), std::sin(axis), tilt, (i * 13 % 21 - 10) * kDeg, 12, 8,
                               i == 0 ? 0 : 8 * std::cos(axis), i == 0 ? 0 : 6 * std::sin(axis), 120 + 5 * (i % 3)));
    }
    return poses;
}

std::vector<std::vector<CCalibrationPoint>> Found(const std::vector<CCalibration>& poses, const CCalibrationPattern& pattern)
{
    std::vector<std::vector<CCalibrationPoint>> views;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const auto view = RenderPlane(poses[i], edgetriangle::test_support::Chessboard(7, 5, 4), 0.45, 0.8, 1.0,
                                      static_cast<unsigned>(i + 1));
        std::vector<CCalibrationPoint> points;
        std::string problem;
        EXPECT_EQ(FindCalibrationTarget({view.pixels.data(), view.width, view.height, view.width}, pattern, points,
                                        problem),
                  1)
            << "view " << i << ": " << problem;
        views.push_back(points);
    }
    return views;
}

CCalibrationPattern Board()
{
    CCalibrationPattern pattern;
    std::string problem;
    pattern.Parse("chessboard:7x5:4", problem);
    return pattern;
}

TEST(CameraCalibration, RecoversTheCameraAndThePlaneFromRenderedViews)
{
    const std::vector<CCalibration> poses = Poses(8);
    const auto views = Found(poses, Board());
    CCalibration estimate;
    CCalibrationReport report;
    std::string problem;
    ASSERT_EQ(CalibrateCamera(views, 640, 480, Board(), 0, estimate, report, problem), 1) << problem;
    EXPECT_FALSE(report.m_PlaneOnly);
    ASSERT_EQ(report.m_Views.size(), 8u);
    EXPECT_LT(report.m_RmsPx, 0.1);
    // Rendered with noise of one grey level: focal lengths to 0.5 %, the
    // principal point to 2 px (8 views of a small board).
    EXPECT_NEAR(estimate.m_CameraMatrix[0], 800, 4);
    EXPECT_NEAR(estimate.m_CameraMatrix[4], 800, 4);
    EXPECT_NEAR(estimate.m_CameraMatrix[2], 322.5, 2);
    EXPECT_NEAR(estimate.m_CameraMatrix[5], 237.0, 2);
    EXPECT_NEAR(estimate.m_Distortion[0], -0.2, 0.02);
    // Plane points map where the true camera sees them, to a few hundredths
    // of a pixel's width (about 0.15 mm per pixel here).
    for (double x = -4; x <= 28; x += 8)
        for (double y = -4; y <= 20; y += 8) {
            double u, v, px, py;
            ASSERT_EQ(poses[0].PlaneToImage(x, y, u, v, problem), 1);
            ASSERT_EQ(estimate.ImageToPlane(u, v, px, py, problem), 1) << problem;
            EXPECT_NEAR(px, x, 0.01);
            EXPECT_NEAR(py, y, 0.01);
        }
    for (const CCalibrationParameter& p : report.m_Parameters) {
        if (!p.m_Fixed) {
            EXPECT_GT(p.m_StdDev, 0) << p.m_Name;
        }
    }
}

TEST(CameraCalibration, OneViewMakesAPlaneOnlyCalibrationThatMapsItsPlane)
{
    const std::vector<CCalibration> poses = Poses(1);
    const auto views = Found(poses, Board());
    CCalibration estimate;
    CCalibrationReport report;
    std::string problem;
    ASSERT_EQ(CalibrateCamera(views, 640, 480, Board(), 0, estimate, report, problem), 1) << problem;
    EXPECT_TRUE(report.m_PlaneOnly);
    EXPECT_EQ(estimate.m_Distortion[2], 0);
    EXPECT_EQ(estimate.m_Distortion[3], 0);
    EXPECT_EQ(estimate.m_CameraMatrix[2], 319.5);
    for (double x = 0; x <= 24; x += 4)
        for (double y = 0; y <= 16; y += 4) {
            double u, v, px, py;
            ASSERT_EQ(poses[0].PlaneToImage(x, y, u, v, problem), 1);
            ASSERT_EQ(estimate.ImageToPlane(u, v, px, py, problem), 1) << problem;
            EXPECT_NEAR(px, x, 0.03);
            EXPECT_NEAR(py, y, 0.03);
        }
}

TEST(CameraCalibration, RefusesViewsThatDoNotConstrainTheCamera)
{
    const auto one = Found(Poses(1), Board());
    struct Case {
        const char* name;
        std::vector<std::vector<CCalibrationPoint>> views;
        int plane;
        const char* problem;
    } cases[] = {
        {"no view", {}, 0, "no view"},
        {"the same view thrice", {one[0], one[0], one[0]}, 0, "do not constrain"},
        {"plane view not among them", {one[0]}, 1, "not one of the views"},
        {"a view short of points", {std::vector<CCalibrationPoint>(one[0].begin(), one[0].end() - 1)}, 0,
         "every point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalibration estimate;
        CCalibrationReport report;
        std::string problem;
        EXPECT_EQ(CalibrateCamera(c.views, 640, 480, Board(), c.plane, estimate, report, problem), 0);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(estimate.m_ImageWidth, 0);
    }
}

TEST(CameraCalibration, FindsACircleGridInItsOrderAtSubPixelPlaces)
{
    // Dark discs 2 mm across, 4 mm apart, on a white plate.
    const auto grid = [](double x, double y) {
        if (x < -6 || y < -6 || x > 30 || y > 22) return 0.45;
        const double gx = x - 4 * std::round(x / 4), gy = y - 4 * std::round(y / 4);
        const bool inside = x > -2 && y > -2 && x < 26 && y < 18;
        return inside && gx * gx + gy * gy < 1.0 ? 0.0 : 1.0;
    };
    const CCalibration pose = Poses(1)[0];
    const auto view = RenderPlane(pose, grid, 0.45, 0.8, 1.0, 5);
    CCalibrationPattern pattern;
    std::string problem;
    ASSERT_EQ(pattern.Parse("circles:7x5:4", problem), 1);
    std::vector<CCalibrationPoint> points;
    ASSERT_EQ(FindCalibrationTarget({view.pixels.data(), view.width, view.height, view.width}, pattern, points, problem),
              1)
        << problem;
    ASSERT_EQ(points.size(), 35u);
    // Row by row from the first centre; a blob's centroid sits off the
    // projected centre by a little on a tilted plate.
    double u, v;
    ASSERT_EQ(pose.PlaneToImage(0, 0, u, v, problem), 1);
    const bool forward = std::hypot(points[0].x - u, points[0].y - v) < 0.3;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) {
            const int k = forward ? r * 7 + c : 34 - (r * 7 + c);
            ASSERT_EQ(pose.PlaneToImage(4 * c, 4 * r, u, v, problem), 1);
            EXPECT_NEAR(points[k].x, u, 0.3) << r << " " << c;
            EXPECT_NEAR(points[k].y, v, 0.3) << r << " " << c;
        }
}

TEST(CameraCalibration, AnImageWithoutTheTargetSaysSo)
{
    std::vector<unsigned char> grey(640 * 480, 128);
    std::vector<CCalibrationPoint> points;
    std::string problem;
    EXPECT_EQ(FindCalibrationTarget({grey.data(), 640, 480, 640}, Board(), points, problem), 0);
    EXPECT_EQ(problem, "no chessboard of 7x5 inner corners found");
    EXPECT_EQ(FindCalibrationTarget({nullptr, 640, 480, 640}, Board(), points, problem), 0);
    EXPECT_TRUE(points.empty());
}

}  // namespace
