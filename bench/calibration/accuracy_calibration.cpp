// How good the calibration is, measured: rendered chessboard views through a
// known distorting camera (the estimate beside OpenCV's own pipeline on the
// same images), bars and circles of known size on a tilted plate over the
// whole field (mm values beside the truth and beside one mm-per-pixel
// factor), and OpenCV's real chessboard photographs.
//   accuracy_calibration [FOLDER]   FOLDER: where the rendered views are written (optional)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/calibration/CameraCalibration.h>
#include <edgetriangle/edge/CircleMeasurement.h>
#include <edgetriangle/edge/MarkerWindow.h>

#include "results/PlaneResults.h"
#include "support/RenderedPlane.h"

namespace fs = std::filesystem;
using namespace edgetriangle;
using test_support::RenderedView;

namespace {

// The markers are measured on the camera image itself.
const tool::ToSource kSame = [](double x, double y, double& sx, double& sy) { sx = x, sy = y; };

constexpr double kDeg = std::numbers::pi / 180;
constexpr int kColumns = 9, kRows = 6;
constexpr double kPitch = 5.0;

CCalibration TrueCamera()
{
    CCalibration camera;
    camera.m_ImageWidth = 1280;
    camera.m_ImageHeight = 960;
    camera.m_CameraMatrix = {1500, 0, 646.3, 0, 1500, 474.8, 0, 0, 1};
    camera.m_Distortion = {-0.25, 0.07, 0.0008, -0.0006, 0};
    camera.m_Views = 1;
    return camera;
}

// The board with its white margin inside the image, 10 pixels clear.
bool BoardInside(const CCalibration& view)
{
    const double lo = -2 * kPitch, hx = (kColumns + 1) * kPitch, hy = (kRows + 1) * kPitch;
    for (double x : {lo, 0.5 * (lo + hx), hx})
        for (double y : {lo, 0.5 * (lo + hy), hy}) {
            double u, v;
            std::string reason;
            if (!view.PlaneToImage(x, y, u, v, reason)) return false;
            if (u < 10 || v < 10 || u > view.m_ImageWidth - 11 || v > view.m_ImageHeight - 11) return false;
        }
    return true;
}

// 15 views: the first (the measurement plane) tilted 15 degrees, the others
// tilted 9 to 45 degrees about turning axes, pushed towards the corners.
std::vector<CCalibration> BoardPoses(const CCalibration& camera)
{
    std::vector<CCalibration> poses;
    const double px = 0.5 * (kColumns - 1) * kPitch, py = 0.5 * (kRows - 1) * kPitch;
    poses.push_back(test_support::LookAt(camera, 1, 0.3, 15 * kDeg, 3 * kDeg, px, py, 0, 0, 110));
    for (int i = 1; i < 15; ++i) {
        const double tilt = (9 + 9 * (i % 5)) * kDeg;
        const double axis = i * 47 * kDeg;
        const double spin = ((i * 37) % 61 - 30) * kDeg;
        const double side = i * 2.4;
        double reach = 1.0;
        CCalibration view;
        for (int attempt = 0; attempt < 40; ++attempt, reach *= 0.9) {
            view = test_support::LookAt(camera, std::cos(axis), std::sin(axis), tilt, spin, px, py,
                                        reach * 30 * std::cos(side), reach * 22 * std::sin(side), 115 + 4 * (i % 3));
            if (BoardInside(view)) break;
        }
        poses.push_back(view);
    }
    return poses;
}

double Rms(const std::vector<double>& e)
{
    double s = 0;
    for (double v : e) s += v * v;
    return e.empty() ? 0 : std::sqrt(s / e.size());
}

double MaxAbs(const std::vector<double>& e)
{
    double m = 0;
    for (double v : e) m = std::max(m, std::abs(v));
    return m;
}

CQelImageData ToImage(const RenderedView& view)
{
    CQelImageData image(view.width, view.height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < view.height; ++y)
        std::copy_n(&view.pixels[static_cast<std::size_t>(y) * view.width], view.width,
                    image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep());
    return image;
}

// OpenCV's own pipeline as its samples run it.
struct OpenCvCalibration {
    double rms = 0;
    cv::Mat camera, distortion;
    int views = 0;
};

OpenCvCalibration OpenCvOwn(const std::vector<cv::Mat>& images, cv::Size pattern, double pitch)
{
    std::vector<std::vector<cv::Point3f>> object;
    std::vector<std::vector<cv::Point2f>> found;
    std::vector<cv::Point3f> target;
    for (int r = 0; r < pattern.height; ++r)
        for (int c = 0; c < pattern.width; ++c) target.emplace_back(c * pitch, r * pitch, 0);
    for (const cv::Mat& image : images) {
        std::vector<cv::Point2f> corners;
        if (!cv::findChessboardCorners(image, pattern, corners,
                                       cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE))
            continue;
        cv::cornerSubPix(image, corners, cv::Size(11, 11), cv::Size(-1, -1),
                         cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.01));
        found.push_back(corners);
        object.push_back(target);
    }
    OpenCvCalibration result;
    result.views = static_cast<int>(found.size());
    std::vector<cv::Mat> r, t;
    result.rms = cv::calibrateCamera(object, found, images.front().size(), result.camera, result.distortion, r, t);
    return result;
}

struct Ours {
    CCalibration calibration;
    CCalibrationReport report;
    int views = 0;
};

bool OurCalibration(const std::vector<cv::Mat>& images, const std::string& patternText, Ours& ours, bool skipMissing)
{
    CCalibrationPattern pattern;
    std::string problem;
    pattern.Parse(patternText, problem);
    std::vector<std::vector<CCalibrationPoint>> views;
    for (const cv::Mat& image : images) {
        std::vector<CCalibrationPoint> points;
        const CCalibrationImage view{image.data, image.cols, image.rows, static_cast<int>(image.step)};
        if (!FindCalibrationTarget(view, pattern, points, problem)) {
            if (skipMissing) continue;
            std::printf("  target not found: %s\n", problem.c_str());
            return false;
        }
        views.push_back(points);
    }
    ours.views = static_cast<int>(views.size());
    if (!CalibrateCamera(views, images.front().cols, images.front().rows, pattern, 0, ours.calibration, ours.report,
                         problem)) {
        std::printf("  calibration failed: %s\n", problem.c_str());
        return false;
    }
    return true;
}

void Compare(const char* title, const Ours& ours, const OpenCvCalibration& own, const CCalibration* truth)
{
    std::printf("%s\n", title);
    std::printf("  %-28s %10s %10s\n", "", "this", "OpenCV");
    std::printf("  %-28s %10d %10d\n", "views used", ours.views, own.views);
    std::printf("  %-28s %10.4f %10.4f\n", "reprojection rms, px", ours.report.m_RmsPx, own.rms);
    const char* names[4] = {"fx", "fy", "cx", "cy"};
    const int index[4] = {0, 4, 2, 5};
    for (int i = 0; i < 4; ++i) {
        const double a = ours.calibration.m_CameraMatrix[index[i]], b = own.camera.at<double>(index[i] / 3, index[i] % 3);
        if (truth) {
            const double t = truth->m_CameraMatrix[index[i]];
            if (i < 2)
                std::printf("  %-28s %+9.4f%% %+9.4f%%   (truth %.3f)\n", (std::string(names[i]) + " error").c_str(),
                            100 * (a - t) / t, 100 * (b - t) / t, t);
            else
                std::printf("  %-28s %+10.4f %+10.4f   (truth %.3f)\n", (std::string(names[i]) + " error, px").c_str(),
                            a - t, b - t, t);
        } else {
            std::printf("  %-28s %10.3f %10.3f\n", names[i], a, b);
        }
    }
    const char* knames[4] = {"k1", "k2", "p1", "p2"};
    for (int i = 0; i < 4; ++i)
        std::printf("  %-28s %10.5f %10.5f%s\n", knames[i], ours.calibration.m_Distortion[i],
                    own.distortion.at<double>(i), truth ? ("   (truth " + std::to_string(truth->m_Distortion[i]) + ")").c_str() : "");
}

// Bars 10.000 mm wide, 10 mm apart, along plane Y, over the whole field:
// each measured by line markers across it at several heights.
void Bars(const CCalibration& truth, const CCalibration& estimate, const std::string& folder)
{
    constexpr double kWidth = 10.0, kPeriod = 20.0;
    const auto plate = [&](double x, double y) {
        const double phase = x - kPeriod * std::floor(x / kPeriod);
        return phase < kWidth ? 1.0 : 0.0;
    };
    const RenderedView view = test_support::RenderPlane(truth, plate, 0.0, 0.8, 1.0, 7);
    CQelImageData image = ToImage(view);
    if (!folder.empty()) image.SaveImage(folder + "/bars.png");
    double centreScale = 0;
    std::string reason;
    estimate.UnitsPerPixel(0.5 * (truth.m_ImageWidth - 1), 0.5 * (truth.m_ImageHeight - 1), centreScale, reason);
    CEdgeTriangle engine;
    std::vector<double> mmError, pxEquivalent, singleError, truthPx;
    double worstSingle = 0;
    for (int bar = -8; bar <= 8; ++bar) {
        const double x0 = bar * kPeriod;
        for (double y = -40; y <= 60; y += 5) {
            double u0, v0, u1, v1;
            if (!truth.PlaneToImage(x0, y, u0, v0, reason) || !truth.PlaneToImage(x0 + kWidth, y, u1, v1, reason))
                continue;
            CRecipeMarker marker;
            marker.m_MeasureType = 0;
            marker.m_EdgeDirection = 1;
            marker.m_EdgeLeft = 1;
            marker.m_EdgeRight = 0;
            marker.m_EdgeThreshold = 20;
            marker.m_EdgePosiThres = 20;
            marker.m_EdgeNegaThres = -20;
            // The sub-pixel mode and smoothing that place blurred, noisy
            // steps best (measured: mode 1 at sigma 1 leaves 0.06 px max).
            marker.m_TypeSubpixel = 4;
            marker.m_EdgeKernelSigma = 1.5;
            marker.m_RoiLeft = static_cast<int>(std::floor(std::min(u0, u1))) - 25;
            marker.m_RoiTop = static_cast<int>(std::lround(0.5 * (v0 + v1))) - 16;
            marker.m_RoiWidth = static_cast<int>(std::ceil(std::abs(u1 - u0))) + 50;
            marker.m_RoiHeight = 32;
            marker.m_Length = std::abs(u1 - u0);
            marker.m_LengthVariation = 0.3 * marker.m_Length;
            if (marker.m_RoiLeft < 2 || marker.m_RoiTop < 2 || marker.m_RoiLeft + marker.m_RoiWidth > truth.m_ImageWidth - 6 ||
                marker.m_RoiTop + marker.m_RoiHeight > truth.m_ImageHeight - 2)
                continue;
            engine.ResetResultTriangle();
            engine.ProcessMarker(&image, marker);
            const CResultMarker m = engine.GetResultTriangle()->m_ResultMarker.at(0);
            if (m.m_Status != 1) continue;
            const tool::PlaneMarker plane = tool::MapMarker(estimate, 0, m, kSame, {});
            if (!plane.measured) continue;
            // The edges lie on plane X = x0 and x0 + 10: the mapped points'
            // X difference is the width across the bar.
            const double error = (plane.secondX - plane.firstX) - kWidth;
            double local = 0;
            estimate.UnitsPerPixel(m.m_CenterX, m.m_CenterY, local, reason);
            mmError.push_back(error);
            pxEquivalent.push_back(error / local);
            // The same cut mapped by the true camera: what the edges alone contribute.
            const tool::PlaneMarker exact = tool::MapMarker(truth, 0, m, kSame, {});
            if (exact.measured) truthPx.push_back(((exact.secondX - exact.firstX) - kWidth) / local);
            const double single = m.m_Length * centreScale - kWidth;
            singleError.push_back(single);
            worstSingle = std::max(worstSingle, std::abs(single));
        }
    }
    std::printf("bars 10.000 mm wide on the plate tilted 15 degrees, %zu cuts over the whole field\n", mmError.size());
    std::printf("  calibrated:   width error rms %.5f mm, max %.5f mm; px-equivalent rms %.4f, max %.4f\n",
                Rms(mmError), MaxAbs(mmError), Rms(pxEquivalent), MaxAbs(pxEquivalent));
    std::printf("  the same edges mapped by the true camera: px-equivalent rms %.4f, max %.4f\n", Rms(truthPx),
                MaxAbs(truthPx));
    std::printf("  one factor (%.6f mm/px at the centre): width error rms %.4f mm, max %.4f mm\n", centreScale,
                Rms(singleError), worstSingle);
}

// Discs 8.000 mm across on a 16 mm grid over the field: diameters from the
// sub-pixel contour mapped onto the plane, centre distances to the right
// neighbour.
void Circles(const CCalibration& truth, const CCalibration& estimate, const std::string& folder)
{
    constexpr double kDiameter = 8.0, kGrid = 16.0;
    const auto plate = [&](double x, double y) {
        const double gx = x - kGrid * std::round(x / kGrid), gy = y - kGrid * std::round(y / kGrid);
        return gx * gx + gy * gy < 0.25 * kDiameter * kDiameter ? 1.0 : 0.0;
    };
    const RenderedView view = test_support::RenderPlane(truth, plate, 0.0, 0.8, 1.0, 11);
    CQelImageData image = ToImage(view);
    if (!folder.empty()) image.SaveImage(folder + "/circles.png");
    std::string reason;
    double centreScale = 0;
    estimate.UnitsPerPixel(0.5 * (truth.m_ImageWidth - 1), 0.5 * (truth.m_ImageHeight - 1), centreScale, reason);
    struct Disc {
        int i, j;
        double x, y, local;
    };
    std::vector<Disc> discs;
    std::vector<double> diameterError, diameterPx, singleError;
    std::vector<double> circleError, circlePx, circleResidual;
    std::map<std::string, int> circleReasons;
    int failed = 0;
    for (int j = -6; j <= 8; ++j)
        for (int i = -8; i <= 10; ++i) {
            const double x = i * kGrid, y = j * kGrid;
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            bool inside = true;
            for (int k = 0; k < 16 && inside; ++k) {
                double u, v;
                const double t = 2 * std::numbers::pi * k / 16;
                inside = truth.PlaneToImage(x + 0.5 * kDiameter * std::cos(t), y + 0.5 * kDiameter * std::sin(t), u, v, reason);
                left = std::min(left, u), right = std::max(right, u), top = std::min(top, v), bottom = std::max(bottom, v);
            }
            if (!inside) continue;
            CRecipeMarker marker;
            // In the image a disc on a tilted plate is an ellipse: the
            // ellipse marker follows its contour, the plane fit is a circle.
            marker.m_MeasureType = 2;
            marker.m_TypeContour = 1;
            marker.m_RoiLeft = static_cast<int>(std::floor(left)) - 12;
            marker.m_RoiTop = static_cast<int>(std::floor(top)) - 12;
            marker.m_RoiWidth = static_cast<int>(std::ceil(right - left)) + 24;
            marker.m_RoiHeight = static_cast<int>(std::ceil(bottom - top)) + 24;
            int windowWidth = 0;
            if (marker.m_RoiLeft < 0 || marker.m_RoiTop < 0 ||
                !edge::MarkerWindowWidth(marker.m_RoiLeft, marker.m_RoiTop, marker.m_RoiWidth, marker.m_RoiHeight,
                                         image.GetWidth() - 4, image.GetHeight(), windowWidth))
                continue;
            CQelImageData band;
            if (!image.GetBandImage(3, marker.m_RoiLeft, marker.m_RoiTop, windowWidth, marker.m_RoiHeight, &band)) continue;
            {
                // The refined circle marker on the same disc, for comparison.
                CRecipeMarker round = marker;
                round.m_MeasureType = 1;
                CResultMarker c;
                std::vector<edge::CContourPoint> roundPoints;
                edge::CContourFit fit;
                if (edge::MeasureCircle(band, round, c, &roundPoints, &fit) != 1) {
                    ++circleReasons[fit.m_Reason.empty() ? "(no reason given)" : fit.m_Reason];
                } else {
                    c.m_Status = 1;
                    tool::ContourPoints contour;
                    for (const auto& p : roundPoints)
                        if (p.m_Used) contour.emplace_back(p.m_X + marker.m_RoiLeft, p.m_Y + marker.m_RoiTop);
                    const tool::PlaneMarker plane = tool::MapMarker(estimate, 1, c, kSame, contour);
                    double local = 0;
                    if (plane.measured && estimate.UnitsPerPixel(c.m_CenterX, c.m_CenterY, local, reason)) {
                        circleError.push_back(2 * plane.radius - kDiameter);
                        circlePx.push_back(circleError.back() / local);
                        circleResidual.push_back(fit.m_Residual);
                    }
                }
            }
            CResultMarker m;
            std::vector<edge::CContourPoint> points;
            if (edge::MeasureEllipse(band, marker, m, &points) != 1) {
                ++failed;
                continue;
            }
            m.m_Status = 1;
            tool::ContourPoints contour;
            for (const auto& p : points)
                if (p.m_Used) contour.emplace_back(p.m_X + marker.m_RoiLeft, p.m_Y + marker.m_RoiTop);
            const tool::PlaneMarker plane = tool::MapMarker(estimate, 1, m, kSame, contour);
            if (!plane.measured) continue;
            double local = 0;
            estimate.UnitsPerPixel(m.m_CenterX, m.m_CenterY, local, reason);
            const double error = 2 * plane.radius - kDiameter;
            diameterError.push_back(error);
            diameterPx.push_back(error / local);
            singleError.push_back(0.5 * (m.m_FirstX + m.m_SecondX) * centreScale - kDiameter);
            discs.push_back({i, j, plane.centreX, plane.centreY, local});
        }
    std::vector<double> distancePx, distanceMm;
    for (const Disc& a : discs)
        for (const Disc& b : discs)
            if (b.j == a.j && b.i == a.i + 1) {
                const double error = std::hypot(b.x - a.x, b.y - a.y) - kGrid;
                distanceMm.push_back(error);
                distancePx.push_back(error / (0.5 * (a.local + b.local)));
            }
    std::printf("discs 8.000 mm across, 16 mm apart, %zu over the whole field, %d not measured (sub-pixel contour "
                "mapped onto the plane)\n", discs.size(), failed);
    std::printf("  calibrated:   diameter error rms %.5f mm, max %.5f mm; px-equivalent rms %.4f, max %.4f\n",
                Rms(diameterError), MaxAbs(diameterError), Rms(diameterPx), MaxAbs(diameterPx));
    std::printf("  centre distances (%zu): error rms %.5f mm, max %.5f mm; px-equivalent rms %.4f, max %.4f\n",
                distanceMm.size(), Rms(distanceMm), MaxAbs(distanceMm), Rms(distancePx), MaxAbs(distancePx));
    std::printf("  one factor (mean image axis): diameter error rms %.4f mm, max %.4f mm\n", Rms(singleError), MaxAbs(singleError));
    int circleFailed = 0;
    for (const auto& [why, count] : circleReasons) circleFailed += count;
    std::printf("  refined circle marker on the same discs: %zu measured, %d not\n", circleError.size(), circleFailed);
    if (!circleError.empty())
        std::printf("    diameter error rms %.5f mm, max %.5f mm; px-equivalent rms %.4f, max %.4f; fit residual max %.3f px\n",
                    Rms(circleError), MaxAbs(circleError), Rms(circlePx), MaxAbs(circlePx), MaxAbs(circleResidual));
    for (const auto& [why, count] : circleReasons) std::printf("    %d: %s\n", count, why.c_str());
}

void RealPhotographs()
{
    std::vector<cv::Mat> images;
    std::vector<std::string> names;
    for (int i = 1; i <= 14; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "/usr/share/doc/opencv-doc/examples/data/left%02d.jpg", i);
        cv::Mat image = cv::imread(name, cv::IMREAD_GRAYSCALE);
        if (image.empty()) continue;
        images.push_back(image);
        names.push_back(name);
    }
    if (images.empty()) {
        std::printf("real photographs: none found (install opencv-doc)\n");
        return;
    }
    const OpenCvCalibration own = OpenCvOwn(images, cv::Size(9, 6), 25.0);
    Ours ours;
    if (!OurCalibration(images, "chessboard:9x6:25", ours, true)) return;
    char title[128];
    std::snprintf(title, sizeof title, "real photographs left01..left14.jpg of opencv-doc (%zu files)", images.size());
    Compare(title, ours, own, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    // scripts/bench hands every program the benchmark options: those are no folder.
    const std::string folder = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
    if (!folder.empty()) fs::create_directories(folder);
    const CCalibration camera = TrueCamera();
    const std::vector<CCalibration> poses = BoardPoses(camera);
    std::vector<cv::Mat> images;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const RenderedView view = test_support::RenderPlane(poses[i], test_support::Chessboard(kColumns, kRows, kPitch),
                                                            0.45, 0.8, 1.0, 100 + static_cast<unsigned>(i));
        images.push_back(cv::Mat(view.height, view.width, CV_8UC1, const_cast<unsigned char*>(view.pixels.data())).clone());
        if (!folder.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "/view%02zu.png", i + 1);
            cv::imwrite(folder + name, images.back());
        }
    }
    const OpenCvCalibration own = OpenCvOwn(images, cv::Size(kColumns, kRows), kPitch);
    Ours ours;
    if (!OurCalibration(images, "chessboard:9x6:5", ours, false)) return 1;
    Compare("rendered: 15 views of a 9x6 chessboard, 5 mm, tilted up to 45 degrees, 1280x960, blur 0.8, noise 1",
            ours, own, &camera);
    const CCalibration& truthPlane = poses.front();
    Bars(truthPlane, ours.calibration, folder);
    Circles(truthPlane, ours.calibration, folder);
    RealPhotographs();
    return 0;
}
