#include "edgetriangle/edge/CircleMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/ResultMarker.h"

namespace edge = edgetriangle::edge;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Ellipse {
    double cx, cy, a, b, angleDeg;  // semi-axes a >= b
};

// Area-sampled (8x8 sub-samples per pixel) bright ellipses on a dark
// background; pixel (x, y) covers x +- 0.5, y +- 0.5.
CQelImageData Draw(int w, int h, const std::vector<Ellipse>& shapes, int dark = 50,
                   int bright = 200)
{
    CQelImageData image(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx) {
                    const double px = x - 0.5 + (sx + 0.5) / 8, py = y - 0.5 + (sy + 0.5) / 8;
                    for (const Ellipse& e : shapes) {
                        const double t = e.angleDeg * kPi / 180, dx = px - e.cx, dy = py - e.cy;
                        const double u = (dx * std::cos(t) + dy * std::sin(t)) / e.a;
                        const double v = (-dx * std::sin(t) + dy * std::cos(t)) / e.b;
                        if (u * u + v * v <= 1) {
                            ++inside;
                            break;
                        }
                    }
                }
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(dark + (bright - dark) * inside / 64.0)));
        }
    return image;
}

CRecipeMarker Marker(int left, int top)
{
    CRecipeMarker m;
    m.m_RoiLeft = left;
    m.m_RoiTop = top;
    return m;
}

CResultMarker Sentinel()
{
    CResultMarker r;
    r.m_Status = 7, r.m_MeasureType = 2, r.m_Direction = 5, r.m_Reserved = 9;
    r.m_CenterX = 1.5, r.m_CenterY = 2.5, r.m_Length = 3.5;
    r.m_FirstX = 4.5, r.m_FirstY = 5.5, r.m_SecondX = 6.5, r.m_SecondY = 7.5;
    return r;
}

void ExpectUntouched(const CResultMarker& r)
{
    const CResultMarker s = Sentinel();
    EXPECT_EQ(r.m_Status, s.m_Status);
    EXPECT_EQ(r.m_MeasureType, s.m_MeasureType);
    EXPECT_EQ(r.m_Direction, s.m_Direction);
    EXPECT_EQ(r.m_Reserved, s.m_Reserved);
    EXPECT_EQ(r.m_CenterX, s.m_CenterX);
    EXPECT_EQ(r.m_CenterY, s.m_CenterY);
    EXPECT_EQ(r.m_Length, s.m_Length);
    EXPECT_EQ(r.m_FirstX, s.m_FirstX);
    EXPECT_EQ(r.m_FirstY, s.m_FirstY);
    EXPECT_EQ(r.m_SecondX, s.m_SecondX);
    EXPECT_EQ(r.m_SecondY, s.m_SecondY);
}

}  // namespace

// The contour is the thinned ridge of the Sobel strength, two or three
// pixels wide around the true edge. Thinning peels north, south, west, east
// in that order, so of a two-pixel-wide ridge it keeps the lower or right
// pixel on both sides of the shape: the centre moves right and down by up
// to half a pixel (about 0.4 px in x at the default threshold), while the
// radius barely changes. Hence 0.75 px on centres, 0.3 px on the radius.
constexpr double kCentreTol = 0.75;
constexpr double kRadiusTol = 0.3;

TEST(CircleMeasurement, DiscOfRadius20)
{
    const CQelImageData band = Draw(84, 80, {{41.3, 38.6, 20, 20, 0}});
    const CResultMarker before = Sentinel();
    CResultMarker r = before;
    ASSERT_EQ(edge::MeasureCircle(band, Marker(100, 200), r), 1);
    EXPECT_NEAR(r.m_CenterX, 141.3, kCentreTol);
    EXPECT_NEAR(r.m_CenterY, 238.6, kCentreTol);
    EXPECT_NEAR(r.m_Length, 20.0, kRadiusTol);
    // Fields the circle does not write.
    EXPECT_EQ(r.m_Status, before.m_Status);
    EXPECT_EQ(r.m_Direction, before.m_Direction);
    EXPECT_EQ(r.m_FirstX, before.m_FirstX);
    EXPECT_EQ(r.m_SecondY, before.m_SecondY);
}

TEST(CircleMeasurement, LargerOfTwoContoursIsFitted)
{
    const CQelImageData band = Draw(120, 64, {{25, 30, 8, 8, 0}, {80, 32, 20, 20, 0}});
    CResultMarker r;
    ASSERT_EQ(edge::MeasureCircle(band, Marker(0, 0), r), 1);
    EXPECT_NEAR(r.m_CenterX, 80, kCentreTol);
    EXPECT_NEAR(r.m_CenterY, 32, kCentreTol);
    EXPECT_NEAR(r.m_Length, 20, kRadiusTol);
}

TEST(CircleMeasurement, EllipseCarriesEqualXAndYMembers)
{
    // Axes 60 x 30 (full lengths), major axis at 30 degrees.
    const CQelImageData band = Draw(100, 80, {{50.4, 40.2, 30, 15, 30}});
    CResultMarker r = Sentinel();
    ASSERT_EQ(edge::MeasureEllipse(band, Marker(3, 4), r), 1);
    EXPECT_EQ(r.m_FirstX, r.m_FirstY);
    EXPECT_EQ(r.m_SecondX, r.m_SecondY);
    EXPECT_NEAR(r.m_CenterX, 53.4, kCentreTol);
    EXPECT_NEAR(r.m_CenterY, 44.2, kCentreTol);
    EXPECT_NEAR(r.m_FirstX, 60, 1.0);
    EXPECT_NEAR(r.m_SecondX, 30, 1.0);
    EXPECT_NEAR(r.m_Length, 30, 2.0);
    EXPECT_EQ(r.m_Direction, Sentinel().m_Direction);
}

TEST(CircleMeasurement, FailuresLeaveTheRecordUntouched)
{
    struct Case {
        std::string name;
        CQelImageData band;
    };
    std::vector<Case> cases;
    cases.push_back({"uniform band", Draw(64, 64, {})});
    // A straight step thins to a straight line: no circle or ellipse fits.
    {
        CQelImageData step(64, 40, QEL_DEPTH_8U, 1);
        for (int y = 0; y < 40; ++y)
            for (int x = 32; x < 64; ++x) step.SetPixelValue(x, y, 0, 200);
        cases.push_back({"straight step", step});
    }
    cases.push_back({"disc below threshold", Draw(64, 64, {{32, 32, 15, 15, 0}}, 100, 120)});
    cases.push_back({"empty image", CQelImageData()});
    cases.push_back({"4x1", CQelImageData(4, 1, QEL_DEPTH_8U, 1)});
    cases.push_back({"4x2", CQelImageData(4, 2, QEL_DEPTH_8U, 1)});
    cases.push_back({"stride above width", CQelImageData(62, 64, QEL_DEPTH_8U, 1)});
    cases.push_back({"three channels", CQelImageData(64, 64, QEL_DEPTH_8U, 3)});
    cases.push_back({"signed 16-bit", CQelImageData(64, 64, QEL_DEPTH_16S, 1)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == "stride above width" || c.name == "three channels") {
            // Give these a real contour so only the band's kind makes them fail.
            for (int y = 20; y < 44; ++y)
                for (int x = 20; x < 44; ++x)
                    for (int ch = 0; ch < c.band.GetChannels(); ++ch) c.band.SetPixelValue(x, y, ch, 200);
        }
        for (bool ellipse : {false, true}) {
            CResultMarker r = Sentinel();
            const int code = ellipse ? edge::MeasureEllipse(c.band, Marker(1, 1), r)
                                     : edge::MeasureCircle(c.band, Marker(1, 1), r);
            EXPECT_EQ(code, -18) << (ellipse ? "ellipse" : "circle");
            ExpectUntouched(r);
        }
    }
}

namespace {

// Everything a measurement gives, as text with the doubles' bits.
std::string Outcome(int code, const CResultMarker& r, const std::vector<edge::CContourPoint>& points,
                    const edge::CContourFit& fit)
{
    std::string text = std::to_string(code) + " " + fit.m_Reason + " " + std::to_string(fit.m_Used) + " " +
                       std::to_string(fit.m_Rejected) + " ";
    auto bits = [&text](double v) { text.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (double v : {r.m_CenterX, r.m_CenterY, r.m_Length, r.m_FirstX, r.m_FirstY, r.m_SecondX, r.m_SecondY,
                     fit.m_Residual})
        bits(v);
    for (const edge::CContourPoint& p : points) {
        bits(p.m_X);
        bits(p.m_Y);
        text += p.m_Used ? "u" : "r";
    }
    return text;
}

}  // namespace

// One scratch kept over bands of changing sizes and shapes, failures among
// them: whatever the last call left in it, each outcome is that of a call
// without it.
TEST(CircleMeasurement, KeptScratchGivesTheResultsOfAFreshOne)
{
    const std::vector<CQelImageData> bands = {
        Draw(84, 80, {{41.3, 38.6, 20, 20, 0}}),
        Draw(40, 36, {{19.6, 17.2, 10, 10, 0}}),
        Draw(120, 64, {{25, 30, 8, 8, 0}, {80, 32, 20, 20, 0}}),
        Draw(64, 64, {}),
        Draw(160, 120, {{80.5, 61.25, 45, 30, 20}}),
        Draw(100, 80, {{50.4, 40.2, 30, 15, 30}}),
        Draw(12, 8, {{6, 4, 3, 2, 0}}),
    };
    edge::CContourScratch scratch;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t b = 0; b < bands.size(); ++b) {
            for (const bool ellipse : {false, true}) {
                for (const int contour : {0, 1}) {
                    CRecipeMarker marker = Marker(7, 9);
                    marker.m_TypeContour = contour;
                    auto measure = [&](edge::CContourScratch* kept) {
                        CResultMarker r = Sentinel();
                        std::vector<edge::CContourPoint> points;
                        edge::CContourFit fit;
                        const int code = ellipse ? edge::MeasureEllipse(bands[b], marker, r, &points, &fit, kept)
                                                 : edge::MeasureCircle(bands[b], marker, r, &points, &fit, kept);
                        return Outcome(code, r, points, fit);
                    };
                    EXPECT_EQ(measure(&scratch), measure(nullptr))
                        << "band " << b << (ellipse ? " ellipse" : " circle") << " contour " << contour;
                }
            }
        }
    }
}
