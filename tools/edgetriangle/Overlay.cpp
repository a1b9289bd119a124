#include "Overlay.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Canvas.h"
#include "StatusText.h"

namespace edgetriangle::tool {
namespace {

constexpr Colour kGood{40, 230, 70};
constexpr Colour kBad{255, 50, 50};
constexpr Colour kModel{0, 200, 255};
constexpr Colour kEdge{255, 220, 0};

struct Box {
    int left, top, right, bottom;
    bool Overlaps(const Box& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Labels go above their region, stacked upwards where an earlier label
// already stands (markers often share a region), or below it at the top.
void Label(Canvas& canvas, std::vector<Box>& placed, double left, double top, double bottom,
           const std::string& text, Colour colour)
{
    const int x = static_cast<int>(left);
    int y = static_cast<int>(top) - 11;
    const int step = y < 1 ? 10 : -10;
    if (y < 1) y = static_cast<int>(bottom) + 3;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const Box box{x - 1, y - 1, x + Canvas::TextWidth(text), y + 8};
        bool free = true;
        for (const Box& other : placed) free = free && !box.Overlaps(other);
        if (free) break;
        y += step;
    }
    placed.push_back({x - 1, y - 1, x + Canvas::TextWidth(text), y + 8});
    canvas.Text(x, y, text, colour);
}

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
        if (m.m_Status == 1) {
            canvas.Rectangle(m.m_Left - 1, m.m_Top - 1, m.m_Right, m.m_Bottom, kModel);
            char text[64];
            std::snprintf(text, sizeof text, "MODEL %zu %.3f", i + 1, m.m_Score);
            Label(canvas, labels, m.m_Left, m.m_Top, m.m_Bottom, text, kModel);
        } else {
            canvas.Text(4, 4 + static_cast<int>(i) * 10,
                        "MODEL " + std::to_string(i + 1) + ": " + StatusText(Stage::Model, m.m_Status),
                        kBad);
        }
    }

    double ox = 0, oy = 0;
    if (!ModelOrigin(r, ox, oy)) return canvas.Save(path);
    const std::size_t count = std::min(r.m_ResultMarker.size(), recipe.m_RecipeMarker.size());
    for (std::size_t i = 0; i < count; ++i) {
        const CRecipeMarker& marker = recipe.m_RecipeMarker[i];
        const CResultMarker& m = r.m_ResultMarker[i];
        const bool good = m.m_Status == 1;
        const double left = marker.m_RoiLeft + ox, top = marker.m_RoiTop + oy;
        const double right = left + marker.m_RoiWidth, bottom = top + marker.m_RoiHeight;
        canvas.Rectangle(left - 1, top - 1, right, bottom, good ? kGood : kBad);
        char text[96];
        if (!good) {
            std::snprintf(text, sizeof text, "%zu %s", i + 1,
                          StatusText(Stage::Marker, m.m_Status).c_str());
        } else if (m.m_MeasureType == 0) {
            DrawLine(canvas, marker, m, ox, oy);
            std::snprintf(text, sizeof text, "%zu L=%.3f", i + 1, m.m_Length);
        } else if (m.m_MeasureType == 1) {
            canvas.Ellipse(m.m_CenterX + ox, m.m_CenterY + oy, m.m_Length, m.m_Length, 0, kGood);
            canvas.Cross(m.m_CenterX + ox, m.m_CenterY + oy, 3, kGood);
            std::snprintf(text, sizeof text, "%zu R=%.3f", i + 1, m.m_Length);
        } else {
            canvas.Ellipse(m.m_CenterX + ox, m.m_CenterY + oy, m.m_FirstX / 2, m.m_SecondX / 2,
                           m.m_Length, kGood);
            canvas.Cross(m.m_CenterX + ox, m.m_CenterY + oy, 3, kGood);
            std::snprintf(text, sizeof text, "%zu %.2fx%.2f %.1f", i + 1, m.m_FirstX, m.m_SecondX,
                          m.m_Length);
        }
        Label(canvas, labels, left, top, bottom, text, good ? kGood : kBad);
    }
    return canvas.Save(path);
}

}  // namespace edgetriangle::tool
