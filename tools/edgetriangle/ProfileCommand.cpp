#include "ProfileCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <edgetriangle/EdgeTriangle.h>

#include "Canvas.h"
#include "StatusText.h"

namespace edgetriangle::tool {
namespace {

constexpr Colour kIntensity{90, 160, 255};
constexpr Colour kEdgeProfile{255, 170, 0};
constexpr Colour kThreshold{200, 60, 60};
constexpr Colour kChosen{40, 230, 70};
constexpr Colour kAxis{120, 120, 120};
constexpr Colour kText{230, 230, 230};

// One panel: the series scaled into its box, with optional horizontal guides.
void Panel(Canvas& canvas, int top, int height, const std::vector<double>& series, Colour colour,
           const std::vector<double>& guides, const char* title)
{
    const int left = 40, right = canvas.Width() - 10;
    canvas.Rectangle(left, top, right, top + height, kAxis);
    canvas.Text(left + 4, top + 4, title, kText);
    if (series.empty()) return;
    double lo = *std::min_element(series.begin(), series.end());
    double hi = *std::max_element(series.begin(), series.end());
    for (double g : guides) {
        lo = std::min(lo, g);
        hi = std::max(hi, g);
    }
    if (!(hi > lo)) hi = lo + 1;
    const double margin = 0.08 * (hi - lo);
    lo -= margin;
    hi += margin;
    auto sx = [&](double i) {
        return left + (series.size() > 1 ? i / (series.size() - 1) : 0.5) * (right - left);
    };
    auto sy = [&](double v) { return top + height - (v - lo) / (hi - lo) * height; };
    if (lo < 0 && hi > 0) canvas.Line(left, sy(0), right, sy(0), kAxis);
    for (double g : guides) canvas.Line(left, sy(g), right, sy(g), kThreshold);
    for (std::size_t i = 1; i < series.size(); ++i)
        canvas.Line(sx(i - 1), sy(series[i - 1]), sx(i), sy(series[i]), colour);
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
    if (marker.m_MeasureType != 0) {
        std::cerr << "edgetriangle: marker " << markerNumber << " is a "
                  << MeasureTypeName(marker.m_MeasureType) << " marker; profiles exist for line markers\n";
        return 2;
    }
    CQelImageData image;
    if (!image.LoadImageA(imagePath)) {
        std::cerr << "edgetriangle: " << imagePath << ": cannot read the image\n";
        return 2;
    }
    CEdgeTriangle engine;
    const int code = engine.ProcessMarker(&image, marker);
    const CResultMarker result = engine.GetResultTriangle()->m_ResultMarker.empty()
                                     ? CResultMarker()
                                     : engine.GetResultTriangle()->m_ResultMarker.front();
    const auto intensity = engine.GetImageData();
    const auto edge = engine.GetEdgeData();
    const auto types = engine.GetEdgeType();
    const auto edges = engine.GetEdgeResult();

    char line[256];
    out << "marker " << markerNumber << ": " << result.m_Status << " "
        << StatusText(Stage::Marker, result.m_Status) << "\n";
    if (result.m_Status == 1) {
        std::snprintf(line, sizeof line, "first %.4f  second %.4f  length %.4f\n",
                      result.m_Direction == 1 ? result.m_FirstX : result.m_FirstY,
                      result.m_Direction == 1 ? result.m_SecondX : result.m_SecondY, result.m_Length);
        out << line;
    }
    out << "\nsample  intensity   edge        type\n";
    for (std::size_t i = 0; i < edge.size(); ++i) {
        const char* type = i < types.size() ? (types[i] == 1 ? "rising" : types[i] == 0 ? "falling" : "-")
                                            : "";
        std::snprintf(line, sizeof line, "%6zu  %9.3f  %10.4f  %s\n", i,
                      i < intensity.size() ? intensity[i] : 0.0, edge[i], type);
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
        Canvas canvas(900, 440, {20, 20, 24});
        Panel(canvas, 10, 190, intensity, kIntensity, {}, "INTENSITY");
        Panel(canvas, 230, 190, edge, kEdgeProfile, {marker.m_EdgePosiThres, marker.m_EdgeNegaThres},
              "EDGE PROFILE AND THRESHOLDS");
        const int left = 40, right = canvas.Width() - 10;
        for (const CEdgeResult& e : edges) {
            if (e.m_Selected == 0 || edge.size() < 2 || !std::isfinite(e.m_Position)) continue;
            const double x = left + e.m_Position / (edge.size() - 1) * (right - left);
            canvas.Line(x, 10, x, 420, kChosen);
            canvas.Text(static_cast<int>(x) + 3, 424, e.m_Selected == 1 ? "FIRST" : "SECOND", kChosen);
        }
        if (!canvas.Save(plotPath)) {
            std::cerr << "edgetriangle: " << plotPath << ": cannot write the plot\n";
            return 2;
        }
    }
    return code == 1 ? 0 : 1;
}

}  // namespace edgetriangle::tool
