// Renders what a station's calibration starts from, through a known camera
// (1280x960, strong barrel distortion, a small tangential part, blur 0.8,
// noise 1 grey level): 12 views of a 9x6 chessboard of 5 mm squares, the
// first on the measurement plane, and a plate on that plane with bars
// exactly 10.000 mm wide over the whole field, with a recipe whose line
// markers cut the bars along image rows.
//   render_calibration FOLDER
// Writes view01.png ... view12.png, plate.png (also the model image),
// plate.recipe and truth.csv (marker, the true plane length of its cut).

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/calibration/Calibration.h>

#include "support/RenderedPlane.h"

namespace {

using edgetriangle::test_support::LookAt;
using edgetriangle::test_support::RenderPlane;
using edgetriangle::test_support::RenderedView;

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kBar = 10.0, kPeriod = 20.0;

CCalibration Camera()
{
    CCalibration camera;
    camera.m_ImageWidth = 1280;
    camera.m_ImageHeight = 960;
    camera.m_CameraMatrix = {1500, 0, 646.3, 0, 1500, 474.8, 0, 0, 1};
    camera.m_Distortion = {-0.25, 0.07, 0.0008, -0.0006, 0};
    camera.m_Views = 1;
    return camera;
}

bool Save(const RenderedView& view, const std::string& path)
{
    CQelImageData image(view.width, view.height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) image.SetPixelValue(x, y, 0, view.pixels[static_cast<std::size_t>(y) * view.width + x]);
    return image.SaveImage(path) == 1;
}

// Where the image row v crosses plane X = x (the true camera), by bisection
// between two columns on either side.
bool RowCrossing(const CCalibration& camera, double v, double x, double lo, double hi, double& u)
{
    std::string reason;
    double xl, yl, xh, yh;
    if (!camera.ImageToPlane(lo, v, xl, yl, reason) || !camera.ImageToPlane(hi, v, xh, yh, reason)) return false;
    if ((xl - x) * (xh - x) > 0) return false;
    for (int i = 0; i < 200 && hi - lo > 1e-11; ++i) {
        const double mid = 0.5 * (lo + hi);
        double xm, ym;
        if (!camera.ImageToPlane(mid, v, xm, ym, reason)) return false;
        if ((xm - x) * (xl - x) > 0) lo = mid, xl = xm; else hi = mid;
    }
    u = 0.5 * (lo + hi);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_calibration FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    const CCalibration camera = Camera();
    const double px = 20, py = 12.5;  // the board's centre in plane coordinates
    const CCalibration plane = LookAt(camera, 1, 0.3, 15 * kDeg, 3 * kDeg, px, py, 0, 0, 110);
    for (int i = 0; i < 12; ++i) {
        const double axis = i * 47 * kDeg;
        CCalibration pose = i == 0 ? plane : CCalibration();
        for (double reach = 1.0; i > 0 && reach > 0.01; reach *= 0.9) {
            pose = LookAt(camera, std::cos(axis), std::sin(axis), (9 + 9 * (i % 5)) * kDeg, ((i * 37) % 61 - 30) * kDeg,
                          px, py, reach * 30 * std::cos(i * 2.4), reach * 22 * std::sin(i * 2.4), 115 + 4 * (i % 3));
            bool inside = true;
            for (double x : {-10.0, 50.0})
                for (double y : {-10.0, 35.0}) {
                    double u, v;
                    std::string reason;
                    inside = inside && pose.PlaneToImage(x, y, u, v, reason) && u > 10 && v > 10 && u < 1269 && v < 949;
                }
            if (inside) break;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/view%02d.png", i + 1);
        if (!Save(RenderPlane(pose, edgetriangle::test_support::Chessboard(9, 6, 5), 0.45, 0.8, 1.0, 100 + i), dir + name)) {
            std::fprintf(stderr, "render_calibration: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    const auto bars = [](double x, double) { return x - kPeriod * std::floor(x / kPeriod) < kBar ? 1.0 : 0.0; };
    if (!Save(RenderPlane(plane, bars, 0.0, 0.8, 1.0, 7), dir + "/plate.png")) {
        std::fprintf(stderr, "render_calibration: cannot write %s/plate.png\n", dir.c_str());
        return 1;
    }

    // The model is the whole plate: found where it is, the markers' frame is
    // the image's own.
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    std::ofstream truth(dir + "/truth.csv");
    truth << "marker,bar_x_mm,row,truth_mm\n";
    int number = 0;
    for (int bar = -4; bar <= 5; ++bar)
        for (int row : {40, 240, 480, 720, 920}) {
            const double x0 = bar * kPeriod;
            double u0, u1;
            if (!RowCrossing(plane, row, x0, 0, 1279, u0) || !RowCrossing(plane, row, x0 + kBar, u0 + 1, 1279, u1)) continue;
            CRecipeMarker m;
            m.m_TypeSubpixel = 4;
            m.m_EdgeKernelSigma = 1.5;
            m.m_EdgeThreshold = m.m_EdgePosiThres = 20;
            m.m_EdgeNegaThres = -20;
            m.m_RoiLeft = static_cast<int>(u0) - 25;
            m.m_RoiTop = row - 16;
            m.m_RoiWidth = static_cast<int>(u1 - u0) + 50;
            m.m_RoiHeight = 32;
            m.m_Length = u1 - u0;
            m.m_LengthVariation = 0.3 * m.m_Length;
            if (m.m_RoiLeft < 0 || m.m_RoiLeft + m.m_RoiWidth > 1280 || m.m_RoiTop < 0 || m.m_RoiTop + 32 > 960) continue;
            // The middle of the rows the marker averages: where its edges lie.
            const double middle = m.m_RoiTop + 0.5 * m.m_RoiHeight;
            double a, b, xa, ya, xb, yb;
            std::string reason;
            if (!RowCrossing(plane, middle, x0, 0, 1279, a) || !RowCrossing(plane, middle, x0 + kBar, a + 1, 1279, b) ||
                !plane.ImageToPlane(a, middle, xa, ya, reason) || !plane.ImageToPlane(b, middle, xb, yb, reason))
                continue;
            recipe.AddRecipeMarker(m);
            CRecipeFormula formula;
            formula.m_ResultName = "Cut" + std::to_string(number + 1);
            formula.m_Formulation = "[%" + std::to_string(number + 1) + "_L]";
            recipe.AddRecipeFormula(formula);
            char line[128];
            std::snprintf(line, sizeof line, "%d,%.1f,%d,%.6f\n", ++number, x0, row, std::hypot(xb - xa, yb - ya));
            truth << line;
        }
    if (!recipe.WriteRecipe(dir + "/plate.recipe") || !truth) {
        std::fprintf(stderr, "render_calibration: cannot write the recipe or the truth in %s\n", dir.c_str());
        return 1;
    }
    std::printf("rendered 12 chessboard views, the plate with %d bar cuts and its recipe in %s\n", number, dir.c_str());
    return 0;
}
