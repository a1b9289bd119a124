// A larger station image for the benchmarks: the sample part's kind of plate
// (bars, holes, a slot, a fiducial) drawn 1.5 times as large, a 480x360
// model in a 1280x1024 scene, and a recipe of eleven markers and seven
// formulas over the pyramid 3 -> 1. Rendered in memory: area-sampled,
// blurred by sigma 0.8 and with unit noise like the sample.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::bench {

struct LargePart {
    static constexpr int kModelWidth = 480, kModelHeight = 360;
    static constexpr int kSourceWidth = 1280, kSourceHeight = 1024;
    static constexpr int kOffsetX = 431, kOffsetY = 337;
    static constexpr double kPlate = 96.0, kBright = 210.0, kDark = 28.0, kOutside = 40.0;

    CQelImageData model, source;
    CRecipeTriangle recipe;

    static double Texture(double x, double y)
    {
        return 5.0 * std::sin(x * 0.073 + y * 0.033) + 4.0 * std::sin(x * 0.021 - y * 0.087 + 1.3) +
               3.0 * std::cos((x + y) * 0.047);
    }

    static bool InSlot(double x, double y)
    {
        const double a = 30.0 * 3.14159265358979323846 / 180.0;
        const double dx = x - 354.75, dy = y - 276.3;
        const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
        return u * u / (45.0 * 45.0) + v * v / (22.5 * 22.5) <= 1.0;
    }

    static double Part(double x, double y)
    {
        if (x < 0 || y < 0 || x >= kModelWidth || y >= kModelHeight) return kOutside;
        auto hole = [&](double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
        if (hole(300.6, 91.05, 30.375) || hole(405.3, 165.45, 18.75) || InSlot(x, y)) return kDark;
        if (x >= 60.45 && x < 109.2 && y >= 27.0 && y < 165.0) return kBright;
        if (x >= 24.0 && x < 195.0 && y >= 225.9 && y < 255.15) return kBright;
        if (x >= 426 && x < 468 && y >= 15 && y < 24) return kDark;
        if (x >= 459 && x < 468 && y >= 15 && y < 66) return kDark;
        if (x >= 432 && x < 450 && y >= 33 && y < 51) return kBright;
        return kPlate + Texture(x, y);
    }

    static double Scene(double x, double y)
    {
        if ((x - 140) * (x - 140) + (y - 170) * (y - 170) <= 60 * 60) return 150.0;
        if (x >= 1040 && x < 1220 && y >= 800 && y < 940) return 125.0;
        if (x >= 80 && x < 280 && y >= 800 && y < 824) return 180.0;
        if (x >= 1120 && x < 1150 && y >= 80 && y < 400) return 20.0;
        return kOutside + 0.6 * Texture(x * 1.7, y * 1.3);
    }

    static bool Render(CQelImageData& out, int width, int height, int offsetX, int offsetY, bool scene, unsigned seed)
    {
        constexpr int kSub = 4;
        std::vector<double> image(static_cast<std::size_t>(width) * height), pass(image.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int sy = 0; sy < kSub; ++sy)
                    for (int sx = 0; sx < kSub; ++sx) {
                        const double px = x - offsetX - 0.5 + (sx + 0.5) / kSub;
                        const double py = y - offsetY - 0.5 + (sy + 0.5) / kSub;
                        const bool onPart = px >= 0 && py >= 0 && px < kModelWidth && py < kModelHeight;
                        sum += onPart || !scene ? Part(px, py) : Scene(px + offsetX, py + offsetY);
                    }
                image[static_cast<std::size_t>(y) * width + x] = sum / (kSub * kSub);
            }
        double kernel[7], total = 0;
        for (int i = -3; i <= 3; ++i) total += kernel[i + 3] = std::exp(-i * i / (2 * 0.8 * 0.8));
        for (double& k : kernel) k /= total;
        auto at = [&](const std::vector<double>& v, long x, long y) {
            return v[static_cast<std::size_t>(std::clamp(y, 0L, height - 1L)) * width +
                     static_cast<std::size_t>(std::clamp(x, 0L, width - 1L))];
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double s = 0;
                for (int i = -3; i <= 3; ++i) s += kernel[i + 3] * at(image, long{x} + i, y);
                pass[static_cast<std::size_t>(y) * width + x] = s;
            }
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        if (!out.CreateImage(width, height, QEL_DEPTH_8U, 1)) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double s = 0;
                for (int i = -3; i <= 3; ++i) s += kernel[i + 3] * at(pass, x, long{y} + i);
                out.SetPixelValue(x, y, 0, std::clamp(static_cast<int>(std::lround(s + noise(random))), 0, 255));
            }
        return true;
    }

    static CRecipeMarker Line(int left, int top, int width, int height, int subpixel)
    {
        CRecipeMarker m;
        m.m_RoiLeft = left;
        m.m_RoiTop = top;
        m.m_RoiWidth = width;
        m.m_RoiHeight = height;
        m.m_TypeSubpixel = subpixel;
        return m;
    }

    static CRecipeMarker Shape(int type, double cx, double cy, int halfSize)
    {
        CRecipeMarker m;
        m.m_MeasureType = type;
        m.m_CircleThreshold = 40;
        m.m_RoiLeft = static_cast<int>(cx) - halfSize;
        m.m_RoiTop = static_cast<int>(cy) - halfSize;
        m.m_RoiWidth = 2 * halfSize;
        m.m_RoiHeight = 2 * halfSize;
        return m;
    }

    LargePart()
    {
        if (!Render(model, kModelWidth, kModelHeight, 0, 0, false, 7) ||
            !Render(source, kSourceWidth, kSourceHeight, kOffsetX, kOffsetY, true, 11))
            return;
        CRecipeModel m;
        m.m_TypeMethod = 1;
        m.m_LevelFirst = 3;
        m.m_LevelSecond = 1;
        recipe.AddRecipeModel(m);
        // 1, 2: the vertical bar, strongest and outermost edges; 3: the
        // horizontal bar along Y on the Sobel gradient; 4, 5: the holes;
        // 6: the slot; 7: the vertical bar lower down; 8: the horizontal bar
        // along Y on the intensity; 9: the bright square of the fiducial;
        // 10, 11: the holes as ellipses.
        CRecipeMarker bar = Line(30, 60, 108, 60, 2);
        recipe.AddRecipeMarker(bar);
        bar.m_TypeSubpixel = 4;
        bar.m_EdgeSearchType = 1;
        recipe.AddRecipeMarker(bar);
        CRecipeMarker hbar = Line(60, 195, 90, 90, 1);
        hbar.m_EdgeDirection = 0;
        hbar.m_TypePreprocess = 1;
        hbar.m_EdgeLeft = 0;
        hbar.m_EdgeRight = 1;
        hbar.m_EdgePosiThres = 20.0;
        hbar.m_EdgeNegaThres = -20.0;
        hbar.m_EdgeSearchType = 2;
        recipe.AddRecipeMarker(hbar);
        recipe.AddRecipeMarker(Shape(1, 300.6, 91.05, 45));
        recipe.AddRecipeMarker(Shape(1, 405.3, 165.45, 33));
        recipe.AddRecipeMarker(Shape(2, 354.75, 276.3, 66));
        recipe.AddRecipeMarker(Line(30, 120, 108, 30, 2));
        CRecipeMarker hbar2 = Line(140, 200, 40, 80, 2);
        hbar2.m_EdgeDirection = 0;
        recipe.AddRecipeMarker(hbar2);
        recipe.AddRecipeMarker(Line(420, 36, 42, 12, 2));
        recipe.AddRecipeMarker(Shape(2, 300.6, 91.05, 45));
        recipe.AddRecipeMarker(Shape(2, 405.3, 165.45, 33));
        auto formula = [&](const char* name, const char* text) {
            CRecipeFormula f;
            f.m_ResultName = name;
            f.m_Formulation = text;
            recipe.AddRecipeFormula(f);
        };
        formula("BarWidth", "[%1_L]");
        formula("BarWidthMean", "([%1_L]+[%2_L]+[%7_L])/3");
        formula("HoleDistanceY", "[%5_C]-[%4_C]");
        formula("HoleDiameter", "2*[%4_L]");
        formula("BarInTolerance", "[%1_L] > 48.5 && [%1_L] < 49 ? 1 : 0");
        formula("BarHeights", "[%3_L]-[%8_L]");
        formula("SquareWidth", "[%9_L]");
    }
};

}  // namespace edgetriangle::bench
