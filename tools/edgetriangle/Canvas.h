#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQelImageData;

namespace edgetriangle::tool {

struct Colour {
    std::uint8_t r, g, b;
};

// An RGB drawing surface; everything drawn outside is clipped.
class Canvas {
public:
    Canvas(int width, int height, Colour background);
    // The image's band 3 (grey, or the luminance of colour) as a grey picture.
    static bool FromImage(const CQelImageData& image, Canvas& canvas);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    void Plot(int x, int y, Colour colour);
    Colour At(int x, int y) const;
    void Line(double x0, double y0, double x1, double y1, Colour colour);
    void Rectangle(double left, double top, double right, double bottom, Colour colour);
    void Ellipse(double cx, double cy, double halfMajor, double halfMinor, double angleDeg,
                 Colour colour);
    void Cross(double x, double y, double size, Colour colour);
    // 5x7 glyphs scaled by `scale`, on a dark box so it reads on any image.
    void Text(int x, int y, const std::string& text, Colour colour, int scale = 1);
    static int TextWidth(const std::string& text, int scale = 1);
    bool Save(const std::string& path) const;

private:
    int m_Width;
    int m_Height;
    std::vector<std::uint8_t> m_Rgb;
};

}  // namespace edgetriangle::tool
