// Renders a synthetic part for trying the library: a textured plate with a
// fiducial, two bright bars of known width, two holes of known diameter and
// an elliptical slot, placed at a known offset in a larger source image; the
// matching model image; and a recipe that measures all of it. Then inspects
// the files it wrote, as a host would, and prints every measurement beside
// its ground truth. A second recipe measures the same part with the opt-in
// sub-pixel options: the model's sub-pixel centre, sub-pixel contours on
// the holes and the slot, and the holes' centre distance.
//
// A third recipe searches the whole turn, on a second source with the part
// turned by 37 degrees.
//
//   render_sample OUTDIR      writes OUTDIR/{source.png,source-turned.png,model.png,part.recipe,
//                             part-subpixel.recipe,part-turned.recipe,truth.txt}
//
// Exit code: 0 written and inspected, 1 cannot write, 3 the inspection failed.

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

namespace {

constexpr int kModelWidth = 320;
constexpr int kModelHeight = 240;
constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 480;
constexpr int kOffsetX = 173;  // the part's top-left in the source image
constexpr int kOffsetY = 121;
constexpr double kPi = 3.14159265358979323846;
// The same part turned, in a second source image: its centre and angle
// (counter-clockwise on the screen).
constexpr double kTurnedX = 331.4, kTurnedY = 236.7, kTurnedDeg = 37.0;

struct Ellipse {
    double cx, cy, major, minor, angleDeg;  // full axis lengths
};

// The part, in the model's frame. Dimensions are the ground truth.
constexpr double kBarLeft = 40.3, kBarRight = 72.8;          // vertical bar, width 32.5
constexpr double kBarTop = 18.0, kBarBottom = 110.0;
constexpr double kHBarTop = 150.6, kHBarBottom = 170.1;      // horizontal bar, height 19.5
constexpr double kHBarLeft = 16.0, kHBarRight = 130.0;
constexpr double kHole1X = 200.4, kHole1Y = 60.7, kHole1R = 20.25;
constexpr double kHole2X = 270.2, kHole2Y = 110.3, kHole2R = 12.5;
constexpr Ellipse kSlot{236.5, 184.2, 60.0, 30.0, 30.0};

constexpr double kPlate = 96.0, kBright = 210.0, kDark = 28.0, kOutside = 40.0;

// Smooth texture from a few fixed sinusoids: enough structure for matching.
double Texture(double x, double y)
{
    return 5.0 * std::sin(x * 0.11 + y * 0.05) + 4.0 * std::sin(x * 0.031 - y * 0.13 + 1.3) +
           3.0 * std::cos((x + y) * 0.07);
}

bool InEllipse(const Ellipse& e, double x, double y)
{
    const double a = e.angleDeg * kPi / 180.0;
    const double dx = x - e.cx, dy = y - e.cy;
    const double u = dx * std::cos(a) + dy * std::sin(a);
    const double v = -dx * std::sin(a) + dy * std::cos(a);
    const double ha = e.major / 2, hb = e.minor / 2;
    return (u * u) / (ha * ha) + (v * v) / (hb * hb) <= 1.0;
}

// What lies around the part in the source image, in source coordinates:
// a dim textured table with some clutter, so the search has something to reject.
double Scene(double x, double y)
{
    if ((x - 70) * (x - 70) + (y - 80) * (y - 80) <= 30 * 30) return 150.0;
    if (x >= 520 && x < 610 && y >= 380 && y < 450) return 125.0;
    if (x >= 40 && x < 140 && y >= 380 && y < 392) return 180.0;
    if (x >= 560 && x < 575 && y >= 40 && y < 200) return 20.0;
    return kOutside + 0.6 * Texture(x * 1.7, y * 1.3);
}

// Grey value of the part at a point of the model frame.
double Part(double x, double y)
{
    if (x < 0 || y < 0 || x >= kModelWidth || y >= kModelHeight) return kOutside;
    auto hole = [&](double cx, double cy, double r) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    if (hole(kHole1X, kHole1Y, kHole1R) || hole(kHole2X, kHole2Y, kHole2R)) return kDark;
    if (InEllipse(kSlot, x, y)) return kDark;
    if (x >= kBarLeft && x < kBarRight && y >= kBarTop && y < kBarBottom) return kBright;
    if (x >= kHBarLeft && x < kHBarRight && y >= kHBarTop && y < kHBarBottom) return kBright;
    // Fiducial: an L of two dark strokes and a bright square, top right.
    if (x >= 284 && x < 312 && y >= 10 && y < 16) return kDark;
    if (x >= 306 && x < 312 && y >= 10 && y < 44) return kDark;
    if (x >= 288 && x < 300 && y >= 22 && y < 34) return kBright;
    return kPlate + Texture(x, y);
}

// Area-sampled (8 x 8 samples per pixel), then blurred and noisy like a camera.
// The part's model-frame point p lies in the source at
// c + Rot(angle)(p - m), m the model's centre; angle 0 is a plain offset.
std::vector<double> Render(int width, int height, double offsetX, double offsetY, bool scene, unsigned seed,
                           double degrees = 0.0)
{
    std::vector<double> image(static_cast<std::size_t>(width) * height);
    constexpr int kSub = 8;
    const double a = degrees * kPi / 180.0, ca = std::cos(a), sa = std::sin(a);
    const double mx = kModelWidth / 2.0, my = kModelHeight / 2.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    // Pixel (x, y) covers [x - 0.5, x + 0.5): its centre has coordinate x.
                    const double qx = x - 0.5 + (sx + 0.5) / kSub, qy = y - 0.5 + (sy + 0.5) / kSub;
                    double px = qx - offsetX, py = qy - offsetY;
                    if (degrees != 0.0) {
                        // offset is the centre here: p = m + Rot(-angle)(q - c)
                        px = mx + ca * (qx - offsetX) - sa * (qy - offsetY);
                        py = my + sa * (qx - offsetX) + ca * (qy - offsetY);
                    }
                    const bool onPart = px >= 0 && py >= 0 && px < kModelWidth && py < kModelHeight;
                    sum += onPart || !scene ? Part(px, py) : Scene(qx, qy);
                }
            }
            image[static_cast<std::size_t>(y) * width + x] = sum / (kSub * kSub);
        }
    }
    // Separable Gaussian blur, sigma 0.8 px.
    const double sigma = 0.8;
    std::vector<double> kernel;
    for (int i = -3; i <= 3; ++i) kernel.push_back(std::exp(-i * i / (2 * sigma * sigma)));
    double total = 0;
    for (double k : kernel) total += k;
    for (double& k : kernel) k /= total;
    std::vector<double> pass(image.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double s = 0;
            for (int i = -3; i <= 3; ++i) {
                const int xx = std::min(std::max(x + i, 0), width - 1);
                s += kernel[i + 3] * image[static_cast<std::size_t>(y) * width + xx];
            }
            pass[static_cast<std::size_t>(y) * width + x] = s;
        }
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double s = 0;
            for (int i = -3; i <= 3; ++i) {
                const int yy = std::min(std::max(y + i, 0), height - 1);
                s += kernel[i + 3] * pass[static_cast<std::size_t>(yy) * width + x];
            }
            image[static_cast<std::size_t>(y) * width + x] = s + noise(random);
        }
    return image;
}

bool Save(const std::vector<double>& pixels, int width, int height, const std::string& path)
{
    CQelImageData image;
    if (!image.CreateImage(width, height, QEL_DEPTH_8U, 1)) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelValue(x, y, 0,
                                static_cast<int>(std::lround(pixels[static_cast<std::size_t>(y) * width + x])));
    return image.SaveImage(path) != 0;
}

CRecipeMarker LineMarker(int left, int top, int width, int height)
{
    CRecipeMarker marker;
    marker.m_RoiLeft = left;
    marker.m_RoiTop = top;
    marker.m_RoiWidth = width;
    marker.m_RoiHeight = height;
    return marker;
}

CRecipeMarker ShapeMarker(int type, double cx, double cy, int halfSize)
{
    CRecipeMarker marker;
    marker.m_MeasureType = type;
    marker.m_CircleThreshold = 40;
    marker.m_RoiLeft = static_cast<int>(cx) - halfSize;
    marker.m_RoiTop = static_cast<int>(cy) - halfSize;
    marker.m_RoiWidth = 2 * halfSize;
    marker.m_RoiHeight = 2 * halfSize;
    return marker;
}

CRecipeTriangle Recipe(bool subpixel, bool turned = false)
{
    CRecipeTriangle recipe;
    CRecipeModel model;
    model.m_TypeMethod = 1;  // pyramid: coarse search at a quarter size, refined at full size
    model.m_LevelFirst = 3;
    model.m_LevelSecond = 1;
    model.m_TypeSubpixel = subpixel ? 1 : 0;
    if (turned) {
        model.m_LevelFirst = 4;
        model.m_AngleRange = 180.0;  // the whole turn
    }
    recipe.AddRecipeModel(model);

    // 1: the vertical bar's width, Gaussian sub-pixel placement, strongest edges.
    CRecipeMarker bar = LineMarker(20, 40, 72, 40);
    bar.m_TypeSubpixel = 2;
    recipe.AddRecipeMarker(bar);
    // 2: the same bar, Gaussian over the whole run, outermost edges.
    bar.m_TypeSubpixel = 4;
    bar.m_EdgeSearchType = 1;
    recipe.AddRecipeMarker(bar);
    // 3: the horizontal bar's height along Y on the Sobel gradient. There a
    // dark-to-bright step is a falling edge, so the polarities swap.
    CRecipeMarker hbar = LineMarker(40, 130, 60, 60);
    hbar.m_EdgeDirection = 0;
    hbar.m_TypePreprocess = 1;
    hbar.m_EdgeLeft = 0;
    hbar.m_EdgeRight = 1;
    hbar.m_EdgePosiThres = 20.0;
    hbar.m_EdgeNegaThres = -20.0;
    hbar.m_EdgeSearchType = 2;
    recipe.AddRecipeMarker(hbar);
    // 4, 5: the holes; 6: the slot.
    for (CRecipeMarker shape : {ShapeMarker(1, kHole1X, kHole1Y, 30), ShapeMarker(1, kHole2X, kHole2Y, 22),
                                ShapeMarker(2, kSlot.cx, kSlot.cy, 44)}) {
        shape.m_TypeContour = subpixel ? 1 : 0;
        recipe.AddRecipeMarker(shape);
    }

    auto formula = [&](const char* name, const char* text) {
        CRecipeFormula f;
        f.m_ResultName = name;
        f.m_Formulation = text;
        recipe.AddRecipeFormula(f);
    };
    formula("BarWidth", "[%1_L]");
    formula("BarWidthMean", "([%1_L]+[%2_L])/2");
    formula("HoleDistanceY", "[%5_C]-[%4_C]");
    formula("HoleDiameter", "2*[%4_L]");
    formula("BarInTolerance", "[%1_L] > 32.3 && [%1_L] < 32.7 ? 1 : 0");
    if (subpixel) formula("HoleDistance", "hypot([%4_X]-[%5_X], [%4_Y]-[%5_Y])");
    return recipe;
}

struct Truth {
    const char* quantity;
    double truth;
    std::function<double(const CResultTriangle&)> measured;  // from the results, when they exist
};

// The library's results beside the values the part was drawn with; marker
// positions are in the model image's frame.
int Compare(const std::string& dir, bool subpixel, bool turned = false)
{
    CQelImageData model, source;
    CRecipeTriangle recipe;
    const std::string recipeFile = turned ? "/part-turned.recipe" : subpixel ? "/part-subpixel.recipe" : "/part.recipe";
    if (!model.LoadImageA(dir + "/model.png") || !source.LoadImageA(dir + (turned ? "/source-turned.png" : "/source.png")) ||
        !recipe.ReadRecipe(dir + recipeFile)) {
        std::fprintf(stderr, "render_sample: cannot read back what was written to %s\n", dir.c_str());
        return 1;
    }
    CEdgeTriangle engine;
    engine.SetImageModel(&model);
    const int code = engine.ProcessTriangle(&source, recipe);
    const CResultTriangle& results = *engine.GetResultTriangle();

    auto marker = [](std::size_t i, double CResultMarker::*field) {
        return [i, field](const CResultTriangle& r) {
            return i < r.m_ResultMarker.size() && r.m_ResultMarker[i].m_Status == 1 ? r.m_ResultMarker[i].*field
                                                                                   : NAN;
        };
    };
    auto formula = [](std::size_t i) {
        return [i](const CResultTriangle& r) {
            return i < r.m_ResultFormula.size() && r.m_ResultFormula[i].m_Status == 1 ? r.m_ResultFormula[i].m_Value
                                                                                     : NAN;
        };
    };
    auto origin = [](bool x) {
        return [x](const CResultTriangle& r) {
            return !r.m_ResultModel.empty() && r.m_ResultModel[0].m_Status == 1
                       ? static_cast<double>(x ? r.m_ResultModel[0].m_Left : r.m_ResultModel[0].m_Top)
                       : NAN;
        };
    };
    auto centre = [](bool x) {
        return [x](const CResultTriangle& r) {
            return !r.m_ResultModel.empty() && r.m_ResultModel[0].m_Status == 1
                       ? (x ? r.m_ResultModel[0].m_CenterX : r.m_ResultModel[0].m_CenterY)
                       : NAN;
        };
    };
    const Truth refinedRows[] = {
        {"model centre x (source)", kOffsetX + kModelWidth / 2.0, centre(true)},
        {"model centre y (source)", kOffsetY + kModelHeight / 2.0, centre(false)},
        {"4 hole: centre x", kHole1X, marker(3, &CResultMarker::m_CenterX)},
        {"4 hole: centre y", kHole1Y, marker(3, &CResultMarker::m_CenterY)},
        {"4 hole: radius", kHole1R, marker(3, &CResultMarker::m_Length)},
        {"5 hole: centre x", kHole2X, marker(4, &CResultMarker::m_CenterX)},
        {"5 hole: centre y", kHole2Y, marker(4, &CResultMarker::m_CenterY)},
        {"5 hole: radius", kHole2R, marker(4, &CResultMarker::m_Length)},
        {"6 slot: centre x", kSlot.cx, marker(5, &CResultMarker::m_CenterX)},
        {"6 slot: centre y", kSlot.cy, marker(5, &CResultMarker::m_CenterY)},
        {"6 slot: major axis", kSlot.major, marker(5, &CResultMarker::m_FirstX)},
        {"6 slot: minor axis", kSlot.minor, marker(5, &CResultMarker::m_SecondX)},
        {"6 slot: angle (deg)", kSlot.angleDeg, marker(5, &CResultMarker::m_Length)},
        {"formula HoleDistance", std::hypot(kHole1X - kHole2X, kHole1Y - kHole2Y), formula(5)},
    };
    auto angle = [](const CResultTriangle& r) {
        return !r.m_ResultModel.empty() && r.m_ResultModel[0].m_Status == 1 ? r.m_ResultModel[0].m_Angle : NAN;
    };
    const Truth turnedRows[] = {
        {"model centre x (source)", kTurnedX, centre(true)},
        {"model centre y (source)", kTurnedY, centre(false)},
        {"model angle (deg)", kTurnedDeg, angle},
        {"1 bar: width", kBarRight - kBarLeft, marker(0, &CResultMarker::m_Length)},
        {"3 bar along y (Sobel): height", kHBarBottom - kHBarTop, marker(2, &CResultMarker::m_Length)},
        {"4 hole: centre x", kHole1X, marker(3, &CResultMarker::m_CenterX)},
        {"4 hole: centre y", kHole1Y, marker(3, &CResultMarker::m_CenterY)},
        {"4 hole: radius", kHole1R, marker(3, &CResultMarker::m_Length)},
        {"5 hole: radius", kHole2R, marker(4, &CResultMarker::m_Length)},
        {"6 slot: major axis", kSlot.major, marker(5, &CResultMarker::m_FirstX)},
        {"6 slot: minor axis", kSlot.minor, marker(5, &CResultMarker::m_SecondX)},
        {"6 slot: angle (deg)", kSlot.angleDeg, marker(5, &CResultMarker::m_Length)},
        {"formula HoleDistance", std::hypot(kHole1X - kHole2X, kHole1Y - kHole2Y), formula(5)},
    };
    const Truth rows[] = {
        {"model top-left x (source)", kOffsetX, origin(true)},
        {"model top-left y (source)", kOffsetY, origin(false)},
        {"1 bar: first edge x", kBarLeft, marker(0, &CResultMarker::m_FirstX)},
        {"1 bar: second edge x", kBarRight, marker(0, &CResultMarker::m_SecondX)},
        {"1 bar: width", kBarRight - kBarLeft, marker(0, &CResultMarker::m_Length)},
        {"2 bar, outermost: width", kBarRight - kBarLeft, marker(1, &CResultMarker::m_Length)},
        {"3 bar along y (Sobel): first y", kHBarTop, marker(2, &CResultMarker::m_FirstY)},
        {"3 bar along y (Sobel): second y", kHBarBottom, marker(2, &CResultMarker::m_SecondY)},
        {"3 bar along y (Sobel): height", kHBarBottom - kHBarTop, marker(2, &CResultMarker::m_Length)},
        {"4 hole: centre x", kHole1X, marker(3, &CResultMarker::m_CenterX)},
        {"4 hole: centre y", kHole1Y, marker(3, &CResultMarker::m_CenterY)},
        {"4 hole: radius", kHole1R, marker(3, &CResultMarker::m_Length)},
        {"5 hole: centre x", kHole2X, marker(4, &CResultMarker::m_CenterX)},
        {"5 hole: centre y", kHole2Y, marker(4, &CResultMarker::m_CenterY)},
        {"5 hole: radius", kHole2R, marker(4, &CResultMarker::m_Length)},
        {"6 slot: centre x", kSlot.cx, marker(5, &CResultMarker::m_CenterX)},
        {"6 slot: centre y", kSlot.cy, marker(5, &CResultMarker::m_CenterY)},
        {"6 slot: major axis", kSlot.major, marker(5, &CResultMarker::m_FirstX)},
        {"6 slot: minor axis", kSlot.minor, marker(5, &CResultMarker::m_SecondX)},
        {"6 slot: angle (deg)", kSlot.angleDeg, marker(5, &CResultMarker::m_Length)},
        {"formula BarWidth", kBarRight - kBarLeft, formula(0)},
        {"formula BarWidthMean", kBarRight - kBarLeft, formula(1)},
        {"formula HoleDistanceY", kHole2Y - kHole1Y, formula(2)},
        {"formula HoleDiameter", 2 * kHole1R, formula(3)},
        {"formula BarInTolerance", 1.0, formula(4)},
    };
    if (turned) {
        std::printf("\n%s on source-turned.png (the part turned by %.0f deg; the whole turn searched, the "
                    "markers measured on the part cut by the found pose): ProcessTriangle: %d\n",
                    recipeFile.c_str() + 1, kTurnedDeg, code);
    } else if (subpixel) {
        std::printf("\n%s (sub-pixel model centre and contours): ProcessTriangle: %d\n", recipeFile.c_str() + 1,
                    code);
    } else {
        std::printf("ProcessTriangle: %d\n", code);
    }
    std::printf("%-34s %10s %10s %10s\n", "quantity (model frame)", "truth", "measured", "error");
    for (const Truth& row : turned     ? std::span<const Truth>(turnedRows)
                            : subpixel ? std::span<const Truth>(refinedRows)
                                       : std::span<const Truth>(rows)) {
        const double measured = row.measured(results);
        if (std::isnan(measured))
            std::printf("%-34s %10.3f %10s\n", row.quantity, row.truth, "failed");
        else
            std::printf("%-34s %10.3f %10.3f %+10.3f\n", row.quantity, row.truth, measured, measured - row.truth);
    }
    return code == 1 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_sample OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto model = Render(kModelWidth, kModelHeight, 0, 0, false, 7);
    // The source: the part at a known offset in a larger, darker scene.
    const auto source = Render(kSourceWidth, kSourceHeight, kOffsetX, kOffsetY, true, 11);
    const auto turnedSource = Render(kSourceWidth, kSourceHeight, kTurnedX, kTurnedY, true, 13, kTurnedDeg);
    if (!Save(model, kModelWidth, kModelHeight, dir + "/model.png") ||
        !Save(source, kSourceWidth, kSourceHeight, dir + "/source.png") ||
        !Save(turnedSource, kSourceWidth, kSourceHeight, dir + "/source-turned.png")) {
        std::fprintf(stderr, "render_sample: cannot write images to %s\n", dir.c_str());
        return 1;
    }
    if (!Recipe(false).WriteRecipe(dir + "/part.recipe") ||
        !Recipe(true).WriteRecipe(dir + "/part-subpixel.recipe") ||
        !Recipe(true, true).WriteRecipe(dir + "/part-turned.recipe")) {
        std::fprintf(stderr, "render_sample: cannot write the recipes to %s\n", dir.c_str());
        return 1;
    }
    const std::string truthPath = dir + "/truth.txt";
    std::FILE* truth = std::fopen(truthPath.c_str(), "w");
    if (truth == nullptr) return 1;
    std::fprintf(truth,
                 "model top-left in source: %d %d\n"
                 "marker 1, 2: bar edges x %.3f and %.3f, width %.3f\n"
                 "marker 3: bar edges y %.3f and %.3f, height %.3f\n"
                 "marker 4: hole centre %.3f %.3f radius %.3f\n"
                 "marker 5: hole centre %.3f %.3f radius %.3f\n"
                 "marker 6: slot centre %.3f %.3f axes %.3f %.3f angle %.3f\n"
                 "HoleDistanceY %.3f\n",
                 kOffsetX, kOffsetY, kBarLeft, kBarRight, kBarRight - kBarLeft, kHBarTop,
                 kHBarBottom, kHBarBottom - kHBarTop, kHole1X, kHole1Y, kHole1R, kHole2X, kHole2Y,
                 kHole2R, kSlot.cx, kSlot.cy, kSlot.major, kSlot.minor, kSlot.angleDeg,
                 kHole2Y - kHole1Y);
    std::fclose(truth);
    const int plain = Compare(dir, false);
    const int refined = Compare(dir, true);
    const int turned = Compare(dir, true, true);
    return plain != 0 ? plain : refined != 0 ? refined : turned;
}
