#include "Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include "Canvas.h"
#include "results/PartPlacement.h"
#include "results/StatusText.h"

namespace edgetriangle::tool {
namespace {

constexpr Colour kGood{40, 230, 70};
constexpr Colour kBad{255, 50, 50};
constexpr Colour kModel{0, 200, 255};
constexpr Colour kEdge{255, 220, 0};
constexpr Colour kRejected{255, 0, 255};

struct Box {
    int left, top, right, bottom;
    // Strict comparisons make right and bottom exclusive: boxes spanning 0 to 10 and 10 to 20
    // touch but do not overlap.
    bool Overlaps(const Box& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Labels go above their region, stacked upwards where an earlier label
// already stands (markers often share a region), or below it at the top;
// always inside the picture, so a region off the picture keeps its label.
void Label(Canvas& canvas, std::vector<Box>& placed, double left, double top, double bottom,
           const std::string& text, Colour colour)
{
    // A text wider than the canvas makes the upper limit negative, and std::clamp needs lo <= hi,
    // so the limit is raised to lo: on a canvas 100 wide a text of 150 gives limits 1 and 1, and x
    // is 1. NaN is caught first because converting it to int is undefined.
    auto clamp = [](double v, int lo, int hi) {
        if (!(v == v)) return lo;
        return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(std::max(lo, hi))));
    };
    const int width = Canvas::TextWidth(text);
    const int x = clamp(left, 1, canvas.Width() - width);
    int y = clamp(top - 11, 1, canvas.Height() - 9);
    // Decided on the unclamped position: a region with top 8 would put its text at -3, so the
    // label goes 3 pixels under the bottom edge instead and later steps move down, not up.
    const bool below = top - 11 < 1;
    if (below) y = clamp(bottom + 3, 1, canvas.Height() - 9);
    const int step = below ? 10 : -10;
    // A box is 9 pixels high and a step is 10, so stacked labels keep a one pixel gap: a label at
    // y 50 covers 49 to 58, the next one up at y 40 covers 39 to 48. The eight attempts bound the
    // search; the position reached then is used even if it is taken.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const Box box{x - 1, y - 1, x + width, y + 8};
        bool free = true;
        for (const Box& other : placed) free = free && !box.Overlaps(other);
        if (free) break;
        y += step;
    }
    placed.push_back({x - 1, y - 1, x + width, y + 8});
    canvas.Text(x, y, text, colour);
}

// Formula values, bottom left, as many as fit in a third of the picture.
void Legend(Canvas& canvas, const CRecipeTriangle& recipe, const CResultTriangle& r, const PlaneResults* plane)
{
    const std::size_t count = std::max(recipe.m_RecipeFormula.size(), r.m_ResultFormula.size());
    const std::size_t room = static_cast<std::size_t>(std::max(1, canvas.Height() / 30));
    const std::size_t shown = std::min(count, room);
    int y = canvas.Height() - 10 * static_cast<int>(shown + (count > shown ? 1 : 0)) - 2;
    for (std::size_t i = 0; i < shown; ++i, y += 10) {
        const CResultFormula* f = i < r.m_ResultFormula.size() ? &r.m_ResultFormula[i] : nullptr;
        const std::string name = f ? f->m_ResultName : recipe.m_RecipeFormula[i].m_ResultName;
        char value[64];
        std::snprintf(value, sizeof value, "%.4f", f ? f->m_Value : 0.0);
        if (plane && i < plane->formulas.size() && plane->formulas[i].m_Status == status::kSuccess)
            std::snprintf(value + std::strlen(value), sizeof value - std::strlen(value), ", %.4f mm",
                          plane->formulas[i].m_Value);
        const bool good = f && f->m_Status == status::kSuccess;
        canvas.Text(4, y, name + (good ? " = " + std::string(value) : ": " + StatusText(Stage::Formula, f ? f->m_Status : 0)),
                    good ? kGood : kBad);
    }
    if (count > shown) canvas.Text(4, y, "... " + std::to_string(count - shown) + " more formulas", kBad);
}

// With direction 1 the two edges lie at different x and are drawn as vertical lines over the
// region's height; otherwise they are horizontal lines over its width. The measured line then
// joins the two edge points. The -1 ends the lines on the region's last pixel: left 10 and width
// 20 end at 29.
void DrawLine(Canvas& canvas, const CRecipeMarker& recipe, const CResultMarker& m, double ox,
              double oy)
{
    const double left = recipe.m_RoiLeft + ox, top = recipe.m_RoiTop + oy;
    const double right = left + recipe.m_RoiWidth - 1, bottom = top + recipe.m_RoiHeight - 1;
    if (m.m_Direction == 1) {
        canvas.Line(m.m_FirstX + ox, top, m.m_FirstX + ox, bottom, kEdge);
        canvas.Line(m.m_SecondX + ox, top, m.m_SecondX + ox, bottom, kEdge);
    } else {
        canvas.Line(left, m.m_FirstY + oy, right, m.m_FirstY + oy, kEdge);
        canvas.Line(left, m.m_SecondY + oy, right, m.m_SecondY + oy, kEdge);
    }
    canvas.Line(m.m_FirstX + ox, m.m_FirstY + oy, m.m_SecondX + ox, m.m_SecondY + oy, kGood);
    canvas.Cross(m.m_CenterX + ox, m.m_CenterY + oy, 2, kGood);
}

// A refined contour's edge points, as the engine kept them; rejected points
// in magenta.
void DrawContourPoints(Canvas& canvas, const std::vector<edge::CContourPoint>& points,
                       const CRecipeMarker& marker, double ox, double oy)
{
    for (const edge::CContourPoint& p : points) {
        const double x = p.m_X + marker.m_RoiLeft + ox, y = p.m_Y + marker.m_RoiTop + oy;
        canvas.Plot(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), p.m_Used ? kEdge : kRejected);
    }
}

// The same points of a part found over angle, placed by the pose.
void DrawTurnedContourPoints(Canvas& canvas, const std::vector<edge::CContourPoint>& points,
                             const CRecipeMarker& marker, const PartPlacement& placement)
{
    for (const edge::CContourPoint& p : points) {
        double x = 0, y = 0;
        placement.Place(p.m_X + marker.m_RoiLeft, p.m_Y + marker.m_RoiTop, x, y);
        canvas.Plot(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), p.m_Used ? kEdge : kRejected);
    }
}

// A rectangle of the part's frame drawn where the pose puts it.
void TurnedRectangle(Canvas& canvas, const PartPlacement& p, double left, double top, double right, double bottom,
                     Colour colour)
{
    const double xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    double sx[4], sy[4];
    for (int k = 0; k < 4; ++k) p.Place(xs[k], ys[k], sx[k], sy[k]);
    for (int k = 0; k < 4; ++k) canvas.Line(sx[k], sy[k], sx[(k + 1) % 4], sy[(k + 1) % 4], colour);
}

void TurnedLine(Canvas& canvas, const PartPlacement& p, double x0, double y0, double x1, double y1, Colour colour)
{
    double a = 0, b = 0, c = 0, d = 0;
    p.Place(x0, y0, a, b);
    p.Place(x1, y1, c, d);
    canvas.Line(a, b, c, d, colour);
}

// The markers of a part found over angle, every model-frame point placed by
// the pose.
void DrawTurnedMarkers(Canvas& canvas, std::vector<Box>& labels, const CRecipeTriangle& recipe,
                       const Inspection& inspection, const PartPlacement& p)
{
    const CResultTriangle& r = inspection.results;
    const std::size_t count = std::min(r.m_ResultMarker.size(), recipe.m_RecipeMarker.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CRecipeMarker& marker = recipe.m_RecipeMarker[i];
        const CResultMarker& m = r.m_ResultMarker[i];
        const bool good = m.m_Status == status::kSuccess;
        const double left = marker.m_RoiLeft - 0.5, top = marker.m_RoiTop - 0.5;
        const double right = left + marker.m_RoiWidth, bottom = top + marker.m_RoiHeight;
        TurnedRectangle(canvas, p, left, top, right, bottom, good ? kGood : kBad);
        double cx = 0, cy = 0;
        p.Place(m.m_CenterX, m.m_CenterY, cx, cy);
        char text[96];
        if (!good) {
            std::snprintf(text, sizeof text, "%zu %s", i + 1, StatusText(Stage::Marker, m.m_Status).c_str());
        } else if (m.m_MeasureType == measure::kLine) {
            if (m.m_Direction == 1) {
                TurnedLine(canvas, p, m.m_FirstX, top, m.m_FirstX, bottom, kEdge);
                TurnedLine(canvas, p, m.m_SecondX, top, m.m_SecondX, bottom, kEdge);
            } else {
                TurnedLine(canvas, p, left, m.m_FirstY, right, m.m_FirstY, kEdge);
                TurnedLine(canvas, p, left, m.m_SecondY, right, m.m_SecondY, kEdge);
            }
            TurnedLine(canvas, p, m.m_FirstX, m.m_FirstY, m.m_SecondX, m.m_SecondY, kGood);
            canvas.Cross(cx, cy, 2, kGood);
            std::snprintf(text, sizeof text, "%zu L=%.3f", i + 1, m.m_Length);
        } else if (m.m_MeasureType == measure::kCircle) {
            canvas.Ellipse(cx, cy, m.m_Length, m.m_Length, 0, kGood);
            if (i < inspection.contours.size()) DrawTurnedContourPoints(canvas, inspection.contours[i], marker, p);
            canvas.Cross(cx, cy, 3, kGood);
            std::snprintf(text, sizeof text, "%zu R=%.3f", i + 1, m.m_Length);
        } else {
            // The ellipse's angle runs from +x towards +y, the part's the other way.
            canvas.Ellipse(cx, cy, m.m_FirstX / 2, m.m_SecondX / 2, m.m_Length - p.found.m_Angle, kGood);
            if (i < inspection.contours.size()) DrawTurnedContourPoints(canvas, inspection.contours[i], marker, p);
            canvas.Cross(cx, cy, 3, kGood);
            std::snprintf(text, sizeof text, "%zu %.2fx%.2f %.1f", i + 1, m.m_FirstX, m.m_SecondX, m.m_Length);
        }
        double lx = 0, ly = 0;
        p.Place(left, top, lx, ly);
        Label(canvas, labels, lx, ly, ly, text, good ? kGood : kBad);
    }
}

}  // namespace

bool DrawOverlay(const CQelImageData& source, const CRecipeTriangle& recipe,
                 const Inspection& inspection, const std::string& path)
{
    Canvas canvas(0, 0, {0, 0, 0});
    if (!Canvas::FromImage(source, canvas)) return false;
    const CResultTriangle& r = inspection.results;
    std::vector<Box> labels;

    for (std::size_t i = 0; i < r.m_ResultModel.size(); ++i) {
        const CResultModel& m = r.m_ResultModel[i];
        char text[96];
        const bool turned = i < recipe.m_RecipeModel.size() && recipe.m_RecipeModel[i].m_AngleRange != 0.0;
        if (m.m_Status == status::kSuccess && turned) {
            PartPlacement p;
            p.found = m;
            p.recipe = recipe.m_RecipeModel[i];
            p.width = inspection.modelWidth;
            p.height = inspection.modelHeight;
            TurnedRectangle(canvas, p, -0.5, -0.5, p.width - 0.5, p.height - 0.5, kModel);
            TurnedLine(canvas, p, p.width * 0.5, p.height * 0.5, p.width * 0.75, p.height * 0.5, kModel);
            std::snprintf(text, sizeof text, "MODEL %zu %.3f %.2f deg", i + 1, m.m_Score, m.m_Angle);
            Label(canvas, labels, m.m_Left, m.m_Top, m.m_Bottom, text, kModel);
        } else if (m.m_Status == status::kSuccess) {
            canvas.Rectangle(m.m_Left - 1, m.m_Top - 1, m.m_Right, m.m_Bottom, kModel);
            std::snprintf(text, sizeof text, "MODEL %zu %.3f", i + 1, m.m_Score);
            Label(canvas, labels, m.m_Left, m.m_Top, m.m_Bottom, text, kModel);
        } else if (m.m_Right > m.m_Left && m.m_Bottom > m.m_Top) {
            // Below its threshold: where the best match was, and how good.
            canvas.Rectangle(m.m_Left - 1, m.m_Top - 1, m.m_Right, m.m_Bottom, kBad);
            std::snprintf(text, sizeof text, "MODEL %zu %.3f %s", i + 1, m.m_Score,
                          StatusText(Stage::Model, m.m_Status).c_str());
            Label(canvas, labels, m.m_Left, m.m_Top, m.m_Bottom, text, kBad);
        } else {
            std::snprintf(text, sizeof text, "MODEL %zu: %s", i + 1, StatusText(Stage::Model, m.m_Status).c_str());
            Label(canvas, labels, 4, 15 + 10.0 * static_cast<double>(i), 0, text, kBad);
        }
    }
    const PartPlacement placement = Placement(recipe, inspection);
    if (placement.located && placement.turned) {
        DrawTurnedMarkers(canvas, labels, recipe, inspection, placement);
        Legend(canvas, recipe, r, inspection.plane ? &*inspection.plane : nullptr);
        return canvas.Save(path);
    }
    double ox = 0, oy = 0;
    const bool located = ModelOrigin(r, ox, oy);
    const std::size_t count = located ? std::min(r.m_ResultMarker.size(), recipe.m_RecipeMarker.size()) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const CRecipeMarker& marker = recipe.m_RecipeMarker[i];
        const CResultMarker& m = r.m_ResultMarker[i];
        const bool good = m.m_Status == status::kSuccess;
        const double left = marker.m_RoiLeft + ox, top = marker.m_RoiTop + oy;
        const double right = left + marker.m_RoiWidth, bottom = top + marker.m_RoiHeight;
        canvas.Rectangle(left - 1, top - 1, right, bottom, good ? kGood : kBad);
        char text[96];
        if (!good) {
            std::snprintf(text, sizeof text, "%zu %s", i + 1,
                          StatusText(Stage::Marker, m.m_Status).c_str());
        } else if (m.m_MeasureType == measure::kLine) {
            DrawLine(canvas, marker, m, ox, oy);
            std::snprintf(text, sizeof text, "%zu L=%.3f", i + 1, m.m_Length);
        } else if (m.m_MeasureType == measure::kCircle) {
            canvas.Ellipse(m.m_CenterX + ox, m.m_CenterY + oy, m.m_Length, m.m_Length, 0, kGood);
            if (i < inspection.contours.size()) DrawContourPoints(canvas, inspection.contours[i], marker, ox, oy);
            canvas.Cross(m.m_CenterX + ox, m.m_CenterY + oy, 3, kGood);
            std::snprintf(text, sizeof text, "%zu R=%.3f", i + 1, m.m_Length);
        } else {
            canvas.Ellipse(m.m_CenterX + ox, m.m_CenterY + oy, m.m_FirstX / 2, m.m_SecondX / 2,
                           m.m_Length, kGood);
            if (i < inspection.contours.size()) DrawContourPoints(canvas, inspection.contours[i], marker, ox, oy);
            canvas.Cross(m.m_CenterX + ox, m.m_CenterY + oy, 3, kGood);
            std::snprintf(text, sizeof text, "%zu %.2fx%.2f %.1f", i + 1, m.m_FirstX, m.m_SecondX,
                          m.m_Length);
        }
        // With a calibration the label reads in mm on the plane.
        if (good && inspection.plane && i < inspection.plane->markers.size()) {
            const PlaneMarker& p = inspection.plane->markers[i];
            if (!p.measured)
                std::snprintf(text, sizeof text, "%zu no mm value", i + 1);
            else if (m.m_MeasureType == measure::kLine)
                std::snprintf(text, sizeof text, "%zu L=%.4f mm", i + 1, p.length);
            else if (m.m_MeasureType == measure::kCircle)
                std::snprintf(text, sizeof text, "%zu R=%.4f mm", i + 1, p.radius);
            else
                std::snprintf(text, sizeof text, "%zu %.3fx%.3f mm %.1f", i + 1, p.major, p.minor, p.angle);
        }
        Label(canvas, labels, left, top, bottom, text, good ? kGood : kBad);
    }
    Legend(canvas, recipe, r, inspection.plane ? &*inspection.plane : nullptr);
    return canvas.Save(path);
}

}  // namespace edgetriangle::tool
