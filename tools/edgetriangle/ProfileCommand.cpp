#include "ProfileCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <edgetriangle/EdgeTriangle.h>

#include "Canvas.h"
#include "results/StatusText.h"

namespace edgetriangle::tool {
namespace {

constexpr Colour kIntensity{90, 160, 255};
constexpr Colour kEdgeProfile{255, 170, 0};
constexpr Colour kThreshold{200, 60, 60};
constexpr Colour kChosen{40, 230, 70};
constexpr Colour kAxis{120, 120, 120};
constexpr Colour kText{230, 230, 230};
constexpr Colour kCandidate{200, 200, 200};

// Panel and RunProfile both take the plot's left and right limits from these. The wide left margin
// holds the range labels.
constexpr int kLeft = 64, kRightMargin = 10;

// One panel: the series scaled into its box, with labelled horizontal
// guides and the value range at the left.
void Panel(Canvas& canvas, int top, int height, const std::vector<double>& series, std::size_t samples,
           Colour colour, const std::vector<std::pair<double, std::string>>& guides, const std::string& title,
           const std::string& empty)
{
    const int left = kLeft, right = canvas.Width() - kRightMargin;
    canvas.Rectangle(left, top, right, top + height, kAxis);
    canvas.Text(left + 4, top + 4, title, kText);
    // Only finite samples set the range, since a single infinity would make the scale useless.
    // With no finite sample at all, the caller's `empty` text takes the place of the curve.
    std::vector<double> finite;
    for (double v : series)
        if (std::isfinite(v)) finite.push_back(v);
    if (finite.empty()) {
        canvas.Text(left + 4, top + height / 2, empty, kText);
        return;
    }
    double lo = *std::min_element(finite.begin(), finite.end());
    double hi = *std::max_element(finite.begin(), finite.end());
    // The guides widen the range so that a threshold far from the curve stays visible: a curve
    // from 0 to 4 with guides at 10 and -10 gives -10 to 10, and the margin below makes that -11.6
    // to 11.6.
    for (const auto& guide : guides) {
        if (!std::isfinite(guide.first)) continue;
        lo = std::min(lo, guide.first);
        hi = std::max(hi, guide.first);
    }
    // A flat series without other guides has no height, and sy would divide by zero: 5 to 5
    // becomes 5 to 6.
    if (!(hi > lo)) hi = lo + 1;
    const double margin = 0.08 * (hi - lo);
    lo -= margin;
    hi += margin;
    // Spreads the samples over the full width: from 64 to 890 with 101 samples, sample 50 lands at
    // 477. A single sample has no span to divide by and goes to the middle.
    auto sx = [&](double i) { return left + (samples > 1 ? i / (samples - 1) : 0.5) * (right - left); };
    // Canvas y grows downwards, so lo maps to the bottom of the box and hi to its top.
    auto sy = [&](double v) { return top + height - (v - lo) / (hi - lo) * height; };
    char text[32];
    // The printed limits are those of the box, margin included, not the smallest and largest
    // sample.
    std::snprintf(text, sizeof text, "%.4g", hi);
    canvas.Text(2, top + 2, text, kText);
    std::snprintf(text, sizeof text, "%.4g", lo);
    canvas.Text(2, top + height - 9, text, kText);
    if (lo < 0 && hi > 0) canvas.Line(left, sy(0), right, sy(0), kAxis);
    for (const auto& [value, label] : guides) {
        if (!std::isfinite(value)) continue;
        canvas.Line(left, sy(value), right, sy(value), kThreshold);
        // Above a positive guide, below a negative one: apart when they are close.
        canvas.Text(right - Canvas::TextWidth(label) - 2, static_cast<int>(sy(value)) + (value >= 0 ? -10 : 3),
                    label, kThreshold);
    }
    // A segment needs both of its ends, so a non-finite sample leaves a gap in the curve.
    for (std::size_t i = 1; i < series.size(); ++i)
        if (std::isfinite(series[i - 1]) && std::isfinite(series[i]))
            canvas.Line(sx(i - 1), sy(series[i - 1]), sx(i), sy(series[i]), colour);
}

std::string Threshold(const char* name, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %.4g", name, value);
    return text;
}

}  // namespace

int RunProfile(const std::string& recipePath, const std::string& imagePath, int markerNumber,
               const std::string& plotPath, std::ostream& out)
{
    CRecipeTriangle recipe;
    if (!recipe.ReadRecipe(recipePath)) {
        std::cerr << "edgetriangle: " << recipePath << ": cannot read the recipe file\n";
        return 2;
    }
    if (markerNumber < 1 || static_cast<unsigned>(markerNumber) > recipe.GetRecipeMarkerCount()) {
        std::cerr << "edgetriangle: " << recipePath << ": no marker " << markerNumber << " (the recipe has "
                  << recipe.GetRecipeMarkerCount() << ")\n";
        return 2;
    }
    const CRecipeMarker marker = *recipe.GetRecipeMarker(static_cast<unsigned>(markerNumber - 1));
    if (marker.m_MeasureType != measure::kLine) {
        std::cerr << "edgetriangle: marker " << markerNumber << " is a "
                  << MeasureTypeName(marker.m_MeasureType) << " marker; profiles exist for line markers\n";
        return 2;
    }
    CQelImageData image;
    if (!image.LoadImageA(imagePath)) {
        std::cerr << "edgetriangle: " << imagePath << ": cannot read the image\n";
        return 2;
    }
    const engine::LineProfile profile = engine::MeasureLineProfile(image, marker);
    const int code = profile.code;
    const CResultMarker& result = profile.result;
    const auto& intensity = profile.intensity;
    const auto& edge = profile.edge;
    const auto& types = profile.types;
    const auto& edges = profile.edges;

    char line[256];
    out << "marker " << markerNumber << ": " << result.m_Status << " "
        << StatusText(Stage::Marker, result.m_Status) << "\n";
    const bool alongX = marker.m_EdgeDirection == 1;
    const int origin = alongX ? marker.m_RoiLeft : marker.m_RoiTop;
    if (result.m_Status == status::kSuccess) {
        std::snprintf(line, sizeof line, "first %.4f  second %.4f  length %.4f  (%s in the image's frame)\n",
                      alongX ? result.m_FirstX : result.m_FirstY, alongX ? result.m_SecondX : result.m_SecondY,
                      result.m_Length, alongX ? "x" : "y");
        out << line;
    }
    out << "profile along " << (alongX ? "x (column means)" : "y (row means)") << "; sample k is "
        << (alongX ? "column " : "row ") << origin << " + k of the image"
        << (marker.m_TypePreprocess == preprocess::kGradient ? "; Sobel preprocessing: the edge profile is the mean gradient, "
                                           "no intensity profile"
                                         : "")
        << "\n";
    out << "\nsample  intensity   edge        type\n";
    for (std::size_t i = 0; i < edge.size(); ++i) {
        const char* type = i < types.size() ? (types[i] == 1 ? "rising" : types[i] == 0 ? "falling" : "-")
                                            : "";
        char level[32] = "        -";
        if (i < intensity.size()) std::snprintf(level, sizeof level, "%9.3f", intensity[i]);
        std::snprintf(line, sizeof line, "%6zu  %s  %10.4f  %s\n", i, level, edge[i], type);
        out << line;
    }
    out << "\nedges (positions along the profile, in samples)\n";
    for (const CEdgeResult& e : edges) {
        std::snprintf(line, sizeof line, "  %2d %-7s position %9.4f  strength %10.4f  peak %d  window %d-%d%s\n",
                      e.m_Index, e.m_Polarity == 1 ? "rising" : "falling", e.m_Position, e.m_Strength,
                      e.m_PeakIndex, e.m_FirstIndex, e.m_LastIndex,
                      e.m_Selected == 1 ? "  <- first" : e.m_Selected == 2 ? "  <- second" : "");
        out << line;
    }

    if (!plotPath.empty()) {
        Canvas canvas(900, 460, {20, 20, 24});
        const std::size_t samples = std::max(intensity.size(), edge.size());
        Panel(canvas, 10, 190, intensity, samples, kIntensity, {}, "INTENSITY PROFILE",
              marker.m_TypePreprocess == preprocess::kGradient ? "NO INTENSITY PROFILE: SOBEL PREPROCESSING"
                                           : "NO INTENSITY PROFILE: " + StatusText(Stage::Marker, result.m_Status));
        Panel(canvas, 230, 190, edge, samples, kEdgeProfile,
              {{marker.m_EdgePosiThres, Threshold("RISING AT OR ABOVE", marker.m_EdgePosiThres)},
               {marker.m_EdgeNegaThres, Threshold("FALLING AT OR BELOW", marker.m_EdgeNegaThres)}},
              marker.m_TypePreprocess == preprocess::kGradient ? "EDGE PROFILE (MEAN SOBEL GRADIENT) AND THRESHOLDS"
                                           : "EDGE PROFILE AND THRESHOLDS",
              "NO EDGE PROFILE: " + StatusText(Stage::Marker, result.m_Status));
        const int left = kLeft, right = canvas.Width() - kRightMargin;
        auto sx = [&](double position) {
            return left + (samples > 1 ? position / (samples - 1) : 0.5) * (right - left);
        };
        if (samples > 0) {
            canvas.Text(left, 424, "0", kText);
            const std::string last = std::to_string(samples - 1);
            canvas.Text(right - Canvas::TextWidth(last), 424, last, kText);
        }
        for (const CEdgeResult& e : edges) {
            if (!std::isfinite(e.m_Position) || e.m_Position < 0 || e.m_Position > static_cast<double>(samples))
                continue;
            const double x = sx(e.m_Position);
            if (e.m_Selected == 0) {
                canvas.Line(x, 410, x, 420, kCandidate);  // a candidate that was not chosen
                continue;
            }
            canvas.Line(x, 10, x, 420, kChosen);
            char label[48];
            std::snprintf(label, sizeof label, "%s %.3f", e.m_Selected == 1 ? "FIRST" : "SECOND", e.m_Position);
            canvas.Text(static_cast<int>(x) + 3, 436, label, kChosen);
        }
        canvas.Text(left + 60, 448, "SAMPLES ALONG THE PROFILE; TICKS AT THE BOTTOM: EDGES NOT CHOSEN", kText);
        if (!canvas.Save(plotPath)) {
            std::cerr << "edgetriangle: " << plotPath << ": cannot write the plot\n";
            return 2;
        }
    }
    return code == status::kSuccess ? 0 : 1;
}

}  // namespace edgetriangle::tool
