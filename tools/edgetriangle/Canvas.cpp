/*
 * Draws lines, shapes and text into a packed RGB buffer, three bytes per pixel, row after row
 * without padding. The drawing methods all end in Plot, which drops pixels outside the canvas, so
 * shapes may lie partly or wholly beyond its edges. Library images are touched only in FromImage
 * and Save, where rows are addressed by the image's own step.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <edgetriangle/EdgeTriangle.h>

#include "Font.h"

namespace edgetriangle::tool {

// Negative sizes become 0, which gives an empty buffer on which drawing has no effect.
Canvas::Canvas(int width, int height, Colour background)
    : m_Width(std::max(width, 0)), m_Height(std::max(height, 0)),
      m_Rgb(static_cast<std::size_t>(m_Width) * m_Height * 3)
{
    for (std::size_t i = 0; i < m_Rgb.size(); i += 3) {
        m_Rgb[i] = background.r;
        m_Rgb[i + 1] = background.g;
        m_Rgb[i + 2] = background.b;
    }
}

// One grey value goes into all three channels, so coloured marks drawn later stand out. On failure
// the canvas is left unchanged.
bool Canvas::FromImage(const CQelImageData& image, Canvas& canvas)
{
    CQelImageData grey;
    if (!image.GetBandImage(3, &grey)) return false;
    canvas = Canvas(grey.GetWidth(), grey.GetHeight(), {0, 0, 0});
    for (int y = 0; y < grey.GetHeight(); ++y) {
        const unsigned char* row = grey.GetImageBuffer() + static_cast<std::size_t>(y) * grey.GetWidthStep();
        for (int x = 0; x < grey.GetWidth(); ++x) canvas.Plot(x, y, {row[x], row[x], row[x]});
    }
    return true;
}

void Canvas::Plot(int x, int y, Colour colour)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
    // On a canvas 10 wide, pixel 2,1 starts at byte (1 * 10 + 2) * 3 = 36. The cast keeps the
    // product from overflowing an int on large canvases.
    std::uint8_t* p = &m_Rgb[(static_cast<std::size_t>(y) * m_Width + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

Colour Canvas::At(int x, int y) const
{
    // Outside the canvas the colour reads as black, so Text can darken a box that overlaps the
    // edge.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return {0, 0, 0};
    const std::uint8_t* p = &m_Rgb[(static_cast<std::size_t>(y) * m_Width + x) * 3];
    return {p[0], p[1], p[2]};
}

void Canvas::Line(double x0, double y0, double x1, double y1, Colour colour)
{
    // NaN and infinity have to be stopped here, since clamping does not remove a NaN.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Clamp far-away ends so a wild result cannot make the loop huge.
    const double limit = 4.0 * (m_Width + m_Height) + 16;
    auto clamp = [&](double v) { return std::clamp(v, -limit, limit); };
    x0 = clamp(x0); y0 = clamp(y0); x1 = clamp(x1); y1 = clamp(y1);
    // One step per pixel of the longer axis leaves no gaps. From 0,0 to 4,2 there are 4 steps, and
    // y runs 0, 1, 1, 2, 2 after rounding. The minimum of 1 avoids a division by zero when both
    // ends coincide.
    const double steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1.0});
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
        const double t = i / steps;
        Plot(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
             static_cast<int>(std::lround(y0 + (y1 - y0) * t)), colour);
    }
}

void Canvas::Rectangle(double left, double top, double right, double bottom, Colour colour)
{
    Line(left, top, right, top, colour);
    Line(right, top, right, bottom, colour);
    Line(right, bottom, left, bottom, colour);
    Line(left, bottom, left, top, colour);
}

void Canvas::Ellipse(double cx, double cy, double halfMajor, double halfMinor, double angleDeg,
                     Colour colour)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(halfMajor) ||
        !std::isfinite(halfMinor) || !std::isfinite(angleDeg)) {
        return;
    }
    const double a = angleDeg * 3.14159265358979323846 / 180.0;
    // The size is capped only for choosing the number of segments, so a huge ellipse does not mean
    // a huge loop. A half axis of 20 gives 160 segments, a tiny one at least 16.
    const double extent = std::min(std::max(std::abs(halfMajor), std::abs(halfMinor)),
                                   2.0 * (m_Width + m_Height));
    const int steps = std::max(16, static_cast<int>(extent * 8));
    double px = 0, py = 0;
    // The last step repeats the starting angle, which closes the outline.
    for (int i = 0; i <= steps; ++i) {
        const double t = 2 * 3.14159265358979323846 * i / steps;
        const double u = halfMajor * std::cos(t), v = halfMinor * std::sin(t);
        const double x = cx + u * std::cos(a) - v * std::sin(a);
        const double y = cy + u * std::sin(a) + v * std::cos(a);
        if (i > 0) Line(px, py, x, y, colour);
        px = x;
        py = y;
    }
}

void Canvas::Cross(double x, double y, double size, Colour colour)
{
    Line(x - size, y, x + size, y, colour);
    Line(x, y - size, x, y + size, colour);
}

int Canvas::TextWidth(const std::string& text, int scale)
{
    // Each character takes five columns and one of spacing: three characters at scale 2 need 3 * 6
    // * 2 + 2 = 38 pixels.
    return static_cast<int>(text.size()) * 6 * scale + scale;
}

void Canvas::Text(int x, int y, const std::string& text, Colour colour, int scale)
{
    const int width = TextWidth(text, scale);
    const int height = 9 * scale;
    // The box behind the text is darkened to a quarter of its brightness before the letters are
    // drawn; the other order would darken the letters as well. Nine units of height are seven
    // glyph rows and a margin of one above and below.
    for (int yy = y - scale; yy < y - scale + height; ++yy)
        for (int xx = x - scale; xx < x - scale + width + scale; ++xx) {
            const Colour under = At(xx, yy);
            Plot(xx, yy, {static_cast<std::uint8_t>(under.r / 4), static_cast<std::uint8_t>(under.g / 4),
                          static_cast<std::uint8_t>(under.b / 4)});
        }
    int cursor = x;
    for (char c : text) {
        const std::uint8_t* glyph = Glyph(c);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[row] & (0x10 >> col))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            Plot(cursor + col * scale + sx, y + row * scale + sy, colour);
        cursor += 6 * scale;
    }
}

bool Canvas::Save(const std::string& path) const
{
    CQelImageData image;
    if (!image.CreateImage(m_Width, m_Height, QEL_DEPTH_8U, 3)) return false;
    for (int y = 0; y < m_Height; ++y) {
        // Copied row by row because the image's row step may be larger than the width times three.
        std::memcpy(image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep(),
                    &m_Rgb[static_cast<std::size_t>(y) * m_Width * 3],
                    static_cast<std::size_t>(m_Width) * 3);
    }
    return image.SaveImage(path) != 0;
}

}  // namespace edgetriangle::tool
