#include "CameraCalibration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The corner refinement's window reaches at most 40 % of the way to the
// nearest other corner: a larger window takes in the neighbouring squares'
// edges, a smaller one too few gradient pixels.
cv::Size RefinementWindow(const std::vector<cv::Point2f>& corners, int columns, int rows)
{
    double nearest = std::numeric_limits<double>::max();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const cv::Point2f p = corners[r * columns + c];
            if (c + 1 < columns) nearest = std::min(nearest, cv::norm(p - corners[r * columns + c + 1]));
            if (r + 1 < rows) nearest = std::min(nearest, cv::norm(p - corners[(r + 1) * columns + c]));
        }
    const int half = static_cast<int>(std::clamp(0.4 * nearest, 2.0, 15.0));
    return {half, half};
}

}  // namespace

int FindCalibrationTarget(const CCalibrationImage& image, const CCalibrationPattern& pattern,
                          std::vector<CCalibrationPoint>& points, std::string& problem)
{
    if (!image.m_Pixels || image.m_Width < 8 || image.m_Height < 8 || image.m_Stride < image.m_Width) {
        problem = "the image is empty or too small";
        return 0;
    }
    if (pattern.m_Columns < 2 || pattern.m_Rows < 2) {
        problem = "the pattern has no size";
        return 0;
    }
    try {
        const cv::Mat grey(image.m_Height, image.m_Width, CV_8UC1, const_cast<unsigned char*>(image.m_Pixels),
                           static_cast<std::size_t>(image.m_Stride));
        const cv::Size size(pattern.m_Columns, pattern.m_Rows);
        std::vector<cv::Point2f> found;
        bool ok = false;
        if (pattern.m_Kind == CCalibrationPattern::Chessboard) {
            ok = cv::findChessboardCorners(grey, size, found,
                                           cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE);
            if (!ok) ok = cv::findChessboardCornersSB(grey, size, found, cv::CALIB_CB_EXHAUSTIVE);
            if (ok) {
                cv::cornerSubPix(grey, found, RefinementWindow(found, size.width, size.height), cv::Size(-1, -1),
                                 cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 100, 1e-4));
            }
        } else {
            ok = cv::findCirclesGrid(grey, size, found, cv::CALIB_CB_SYMMETRIC_GRID);
        }
        if (!ok || found.size() != static_cast<std::size_t>(size.area())) {
            problem = pattern.m_Kind == CCalibrationPattern::Chessboard
                          ? "no chessboard of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                " inner corners found"
                          : "no grid of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                " circles found";
            return 0;
        }
        std::vector<CCalibrationPoint> out;
        out.reserve(found.size());
        for (const cv::Point2f& p : found) out.push_back({p.x, p.y});
        points = std::move(out);
        return 1;
    } catch (const cv::Exception& e) {
        problem = "the target search failed: " + e.err;
    } catch (const std::bad_alloc&) {
        problem = "out of memory";
    } catch (const std::exception& e) {
        problem = e.what();
    }
    return 0;
}
