// Circle markers on real round parts, which need no ground truth: the coins
// of scikit-image's photograph measured on the photograph and on its
// left-right and top-bottom mirrors must give mirrored centres
// (x' = W - 1 - x) and equal radii. Per coin: the pixel chain
// (m_TypeContour 0) and the refined contour (m_TypeContour 1) with the
// fit's residual and points used / rejected, or the reason it failed; then
// the mirror agreement of both as RMS over the coins both measured.
//
//   accuracy_circle_photographs [threshold, default 50] [grow px, default 6] [blur sigma, default 0]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/CoinRegions.h"
#include "../tests/support/Photographs.h"
#include "edgetriangle/EdgeTriangle.h"

namespace {

using edgetriangle::test_support::kCoins;

CQelImageData Mirror(const CQelImageData& image, bool leftRight)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    CQelImageData out(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            image.GetPixelValue(x, y, 0, v);
            out.SetPixelValue(leftRight ? w - 1 - x : x, leftRight ? y : h - 1 - y, 0, v);
        }
    return out;
}

CQelImageData Blur(const CQelImageData& image, double sigma)
{
    if (!(sigma > 0)) return image;
    const int w = image.GetWidth(), h = image.GetHeight(), r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> taps(2 * r + 1), a(static_cast<std::size_t>(w) * h), b(a.size());
    double sum = 0;
    for (int k = -r; k <= r; ++k) sum += taps[k + r] = std::exp(-0.5 * k * k / (sigma * sigma));
    for (double& t : taps) t /= sum;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            image.GetPixelValue(x, y, 0, v);
            a[static_cast<std::size_t>(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int k = -r; k <= r; ++k) v += taps[k + r] * a[static_cast<std::size_t>(y) * w + std::clamp(x + k, 0, w - 1)];
            b[static_cast<std::size_t>(y) * w + x] = v;
        }
    CQelImageData out(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int k = -r; k <= r; ++k) v += taps[k + r] * b[static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
            out.SetPixelValue(x, y, 0, static_cast<int>(std::lround(v)));
        }
    return out;
}

struct Measured {
    CResultMarker result;
    CResultMarkerNote note;
};

std::vector<Measured> MeasureAll(CQelImageData& image, const std::vector<CRecipeMarker>& markers)
{
    CEdgeTriangle engine;
    engine.ProcessMarker(&image, markers);
    std::vector<Measured> out;
    for (unsigned i = 0; i < markers.size(); ++i)
        out.push_back({*engine.GetResultTriangle()->GetResultMarker(i), engine.GetResultMarkerNotes().at(i)});
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const int threshold = argc > 1 ? std::atoi(argv[1]) : 50;
    const int grow = argc > 2 ? std::atoi(argv[2]) : 6;
    const double sigma = argc > 3 ? std::atof(argv[3]) : 0.0;
    CQelImageData photo;
    if (!edgetriangle::test_support::LoadPhotograph("coins", photo)) {
        std::printf("coins photograph cannot be read: %s\n", edgetriangle::test_support::PhotographPath("coins").c_str());
        return 1;
    }
    photo = Blur(photo, sigma);
    const int W = photo.GetWidth(), H = photo.GetHeight();
    CQelImageData views[3] = {photo, Mirror(photo, true), Mirror(photo, false)};
    std::printf("coins photograph %dx%d, circle markers, threshold %d, regions grown by %d px, blur %.1f\n\n", W, H,
                threshold, grow, sigma);
    std::vector<Measured> results[2][3];
    for (int contour = 0; contour < 2; ++contour)
        for (int v = 0; v < 3; ++v) {
            std::vector<CRecipeMarker> markers;
            for (const auto& coin : kCoins) {
                CRecipeMarker m;
                m.m_MeasureType = 1;
                m.m_CircleThreshold = threshold;
                m.m_TypeContour = contour;
                int left = std::max(0, coin.left - grow), top = std::max(0, coin.top - grow);
                int right = std::min(W, coin.left + coin.width + grow), bottom = std::min(H, coin.top + coin.height + grow);
                if (v == 1) std::swap(left, right), left = W - left, right = W - right;
                if (v == 2) std::swap(top, bottom), top = H - top, bottom = H - bottom;
                m.m_RoiLeft = left;
                m.m_RoiTop = top;
                m.m_RoiWidth = right - left;
                m.m_RoiHeight = bottom - top;
                markers.push_back(m);
            }
            results[contour][v] = MeasureAll(views[v], markers);
        }
    std::printf("%4s | %-27s | %-27s %7s %9s | %s\n", "coin", "chain: centre, radius", "refined: centre, radius",
                "resid", "used/rej", "reason / mirror differences (refined: lr dx dy dr, tb dx dy dr)");
    double sums[2][2][3] = {};  // [contour][mirror][dx, dy, dr] squared
    int counts[2] = {};
    int refined = 0, chain = 0;
    for (std::size_t i = 0; i < std::size(kCoins); ++i) {
        const Measured& c = results[0][0][i];
        const Measured& r = results[1][0][i];
        std::printf("%4zu |", i + 1);
        if (c.result.m_Status == 1) {
            ++chain;
            std::printf(" %8.3f %8.3f %8.3f |", c.result.m_CenterX, c.result.m_CenterY, c.result.m_Length);
        } else
            std::printf(" %-27s |", ("status " + std::to_string(c.result.m_Status)).c_str());
        if (r.result.m_Status == 1) {
            ++refined;
            std::printf(" %8.3f %8.3f %8.3f %7.3f %4d/%-4d |", r.result.m_CenterX, r.result.m_CenterY, r.result.m_Length,
                        r.note.m_Residual, r.note.m_PointsUsed, r.note.m_PointsRejected);
        } else
            std::printf(" %-27s %7s %9s | %s", ("status " + std::to_string(r.result.m_Status)).c_str(), "", "",
                        r.note.m_Reason.c_str());
        for (int contour = 0; contour < 2; ++contour) {
            const Measured& o = results[contour][0][i];
            const Measured& lr = results[contour][1][i];
            const Measured& tb = results[contour][2][i];
            if (o.result.m_Status != 1 || lr.result.m_Status != 1 || tb.result.m_Status != 1) continue;
            const double d[2][3] = {
                {lr.result.m_CenterX - (W - 1 - o.result.m_CenterX), lr.result.m_CenterY - o.result.m_CenterY,
                 lr.result.m_Length - o.result.m_Length},
                {tb.result.m_CenterX - o.result.m_CenterX, tb.result.m_CenterY - (H - 1 - o.result.m_CenterY),
                 tb.result.m_Length - o.result.m_Length}};
            for (int m = 0; m < 2; ++m)
                for (int k = 0; k < 3; ++k) sums[contour][m][k] += d[m][k] * d[m][k];
            ++counts[contour];
            if (contour == 1)
                std::printf(" %+6.3f %+6.3f %+6.3f  %+6.3f %+6.3f %+6.3f", d[0][0], d[0][1], d[0][2], d[1][0], d[1][1],
                            d[1][2]);
        }
        for (int v = 1; v < 3; ++v)
            if (r.result.m_Status == 1 && results[1][v][i].result.m_Status != 1)
                std::printf(" [%s mirror: %s]", v == 1 ? "lr" : "tb", results[1][v][i].note.m_Reason.c_str());
        std::printf("\n");
    }
    std::printf("\nmeasured: chain %d, refined %d of %zu\n", chain, refined, std::size(kCoins));
    std::printf("mirror agreement, RMS over coins measured in all three views:\n");
    for (int contour = 0; contour < 2; ++contour) {
        const int n = std::max(1, counts[contour]);
        std::printf("  %-8s (%2d coins)  left-right: centre %.4f px, radius %.4f px   top-bottom: centre %.4f px, "
                    "radius %.4f px\n",
                    contour ? "refined" : "chain", counts[contour],
                    std::sqrt((sums[contour][0][0] + sums[contour][0][1]) / n), std::sqrt(sums[contour][0][2] / n),
                    std::sqrt((sums[contour][1][0] + sums[contour][1][1]) / n), std::sqrt(sums[contour][1][2] / n));
    }
    return 0;
}
