#include "edgetriangle/edge/CircleMeasurement.h"

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "edgetriangle/imagelib/DataFitting.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/Codes.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/ResultMarker.h"
#include "edgetriangle/toolbox/BlobAnalysis.h"
#include "edgetriangle/toolbox/NeighbourhoodOps.h"
#include "edgetriangle/toolbox/Thinning.h"
#include "edgetriangle/toolbox/Thresholding.h"

namespace edgetriangle::edge {

namespace {

constexpr int kFailed = status::kContourFailed;

enum class Shape { Circle, Ellipse };

// Contour pixels of the largest region, in band coordinates, into
// scratch.xs and scratch.ys. 0 when the chain finds no region.
int ContourPoints(const CQelImageData& band, const CRecipeMarker& marker, CContourScratch& scratch)
{
    const int width = band.GetWidth();
    const int height = band.GetHeight();
    const unsigned char* source = band.GetImageBuffer();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    std::vector<unsigned char>& first = scratch.edges;
    first.assign(size, 0);
    if (!toolbox::SobelEdge(source, first.data(), width, height)) return 0;
    if (!toolbox::Thresholding(first.data(), width, height, marker.m_CircleThreshold)) return 0;
    std::vector<unsigned char>& second = scratch.closed;
    second.assign(size, 0);
    toolbox::Dilate(first.data(), second.data(), width, height);
    toolbox::Erode(second.data(), first.data(), width, height);
    if (!toolbox::Thinning(first.data(), width, height, scratch.thinning)) return 0;

    std::vector<CPixelRegion>& regions = scratch.regions;
    regions.clear();
    if (!toolbox::BlobAnalysis(first.data(), width, height, regions, marker.m_CircleBlobMargin) ||
        regions.empty())
        return 0;

    const std::vector<CPoint>& points = regions.front().m_Points;
    std::vector<double>& xs = scratch.xs;
    std::vector<double>& ys = scratch.ys;
    xs.clear();
    ys.clear();
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const CPoint& p : points) {
        xs.push_back(static_cast<double>(p.x));
        ys.push_back(static_cast<double>(p.y));
    }
    return 1;
}

// The grey view the refinement reads: the region's columns of the band.
CGreyView RegionView(const CQelImageData& band, const CRecipeMarker& marker)
{
    // A region width strictly between 0 and the band width cuts off the columns to its right. With
    // a band of 64, a region of 61 gives 61 columns, while 0 or 80 gives all 64. The row step
    // stays the band's own, so rows still start at the right pixel.
    const int width = marker.m_RoiWidth > 0 && marker.m_RoiWidth < band.GetWidth() ? marker.m_RoiWidth
                                                                                    : band.GetWidth();
    return {band.GetImageBuffer(), width, band.GetHeight(), band.GetWidthStep()};
}

int Measure(Shape shape, const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result,
            std::vector<CContourPoint>* points, CContourFit& fit, CContourScratch& scratch)
{
    if (marker.m_TypeContour != 0 && marker.m_TypeContour != 1) {
        fit.m_Reason = "the contour type " + std::to_string(marker.m_TypeContour) + " is neither 0 nor 1";
        return kFailed;
    }
    const bool refined = marker.m_TypeContour == 1;
    // The toolbox works on gap-free rows; anything else is not a marker band.
    if (!band.GetImageExist() || band.GetDepth() != QEL_DEPTH_8U || band.GetChannels() != 1 ||
        band.GetWidthStep() != band.GetWidth() || band.GetWidth() < 3 || band.GetHeight() < 3 ||
        band.GetImageBuffer() == nullptr) {
        fit.m_Reason = "the region is smaller than 3 x 3 pixels or not 8-bit grey";
        return kFailed;
    }

    try {
        if (!ContourPoints(band, marker, scratch)) {
            fit.m_Reason = "no contour above the threshold " + std::to_string(marker.m_CircleThreshold) +
                           " in the region";
            return kFailed;
        }
        const char* chainFit = shape == Shape::Circle ? "no circle fits the contour pixels"
                                                      : "no ellipse fits the contour pixels";
        const std::vector<double>& xs = scratch.xs;
        const std::vector<double>& ys = scratch.ys;
        std::vector<double>& c = scratch.c;
        c.clear();
        if (shape == Shape::Circle) {
            if (CQelDataFitting::CircleFitting(xs, ys, c) < 1 || c.size() < 3) {
                fit.m_Reason = chainFit;
                return kFailed;
            }
            if (refined && !RefineCircle(RegionView(band, marker), c, points, &fit)) return kFailed;
            result.m_CenterX = marker.m_RoiLeft + c[0];
            result.m_CenterY = marker.m_RoiTop + c[1];
            result.m_Length = c[2];
        } else {
            if (CQelDataFitting::EllipseFitting(xs, ys, c) < 1 || c.size() < 5) {
                fit.m_Reason = chainFit;
                return kFailed;
            }
            if (refined && !RefineEllipse(RegionView(band, marker), c, points, &fit)) return kFailed;
            result.m_CenterX = marker.m_RoiLeft + c[0];
            result.m_CenterY = marker.m_RoiTop + c[1];
            result.m_Length = c[4];
            result.m_FirstX = result.m_FirstY = c[2];
            result.m_SecondX = result.m_SecondY = c[3];
        }
        return status::kSuccess;
    } catch (const std::bad_alloc&) {
        fit.m_Reason = "not enough memory";
        return kFailed;
    }
}

}  // namespace

// The reason's text may itself fail to allocate: the status stands alone then.
int MeasureCircle(const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result,
                  std::vector<CContourPoint>* points, CContourFit* fit, CContourScratch* scratch)
{
    CContourFit local;
    CContourScratch own;
    try {
        return Measure(Shape::Circle, band, marker, result, points, fit != nullptr ? *fit : local,
                       scratch != nullptr ? *scratch : own);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
}

int MeasureEllipse(const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result,
                   std::vector<CContourPoint>* points, CContourFit* fit, CContourScratch* scratch)
{
    CContourFit local;
    CContourScratch own;
    try {
        return Measure(Shape::Ellipse, band, marker, result, points, fit != nullptr ? *fit : local,
                       scratch != nullptr ? *scratch : own);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
}

}  // namespace edgetriangle::edge
