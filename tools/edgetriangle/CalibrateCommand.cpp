#include "CalibrateCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/calibration/CameraCalibration.h>

#include "Canvas.h"
#include "results/FileProblem.h"

namespace edgetriangle::tool {
namespace fs = std::filesystem;
namespace {

int Fail(const std::string& what, const std::string& problem)
{
    std::cerr << "edgetriangle: " << what << ": " << problem << "\n";
    return 2;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string FolderProblem(const std::string& path)
{
    std::error_code error;
    if (fs::is_directory(path, error)) return "is a folder, not a file";
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, error)) return "no folder " + folder.string();
    return "";
}

std::string Number(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// 1, 2 or 5 times a power of ten: a scale a person reads at a glance.
double RoundScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(scale)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= scale) return step * power;
    return power;
}

bool Plot(const CQelImageData& background, const CCalibrationReport& report, const std::string& path)
{
    Canvas canvas(background.GetWidth(), background.GetHeight(), {0, 0, 0});
    Canvas::FromImage(background, canvas);
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const Colour c = canvas.At(x, y);
            canvas.Plot(x, y, {static_cast<std::uint8_t>(c.r / 3), static_cast<std::uint8_t>(c.g / 3),
                               static_cast<std::uint8_t>(c.b / 3)});
        }
    double largest = 0;
    for (const auto& view : report.m_Views)
        for (const auto& r : view.m_Residual) largest = std::max(largest, std::hypot(r.x, r.y));
    // The largest vector a twentieth of the field.
    const double scale = RoundScale(0.05 * std::max(canvas.Width(), canvas.Height()) / std::max(largest, 1e-9));
    for (const auto& view : report.m_Views)
        for (std::size_t i = 0; i < view.m_Points.size(); ++i) {
            const auto& p = view.m_Points[i];
            const auto& r = view.m_Residual[i];
            canvas.Cross(p.x, p.y, 2, {90, 200, 255});
            canvas.Line(p.x, p.y, p.x + scale * r.x, p.y + scale * r.y, {255, 210, 60});
        }
    const std::string label = "residuals x" + Number(scale, scale < 1 ? 2 : 0) + ", rms " +
                              Number(report.m_RmsPx, 4) + " px, largest " + Number(largest, 4) + " px";
    canvas.Text(8, 8, label, {255, 255, 255}, 2);
    return canvas.Save(path);
}

}  // namespace

int RunCalibrate(const CalibrateOptions& options, std::ostream& out)
{
    CCalibrationPattern pattern;
    std::string problem;
    if (!pattern.Parse(options.pattern, problem)) return Fail("--pattern '" + options.pattern + "'", problem);
    if (options.images.empty()) return Fail("calibrate", "no image given");
    if (options.plane < 1 || static_cast<std::size_t>(options.plane) > options.images.size())
        return Fail("--plane " + std::to_string(options.plane),
                    "not one of the " + std::to_string(options.images.size()) + " images (from 1)");
    if (const std::string p = FolderProblem(options.output); !p.empty()) return Fail(options.output, p);
    if (!options.plot.empty()) {
        if (Lower(fs::path(options.plot).extension().string()) != ".png")
            return Fail(options.plot, "the plot is a PNG picture: name it .png");
        if (const std::string p = FolderProblem(options.plot); !p.empty()) return Fail(options.plot, p);
    }

    std::vector<std::vector<CCalibrationPoint>> views;
    CQelImageData planeImage;
    int width = 0, height = 0;
    for (std::size_t i = 0; i < options.images.size(); ++i) {
        const std::string& path = options.images[i];
        CQelImageData image, grey;
        if (!image.LoadImageA(path)) {
            const std::string p = FileProblem(path);
            return Fail(path, "cannot read the image: " + (p.empty() ? "not a readable PGM/PPM, PNG or BMP image" : p));
        }
        if (image.GetDepth() != QEL_DEPTH_8U || !image.GetBandImage(3, &grey))
            return Fail(path, "not an 8-bit grey or colour image");
        if (i == 0) {
            width = grey.GetWidth();
            height = grey.GetHeight();
        } else if (grey.GetWidth() != width || grey.GetHeight() != height) {
            return Fail(path, "is " + std::to_string(grey.GetWidth()) + "x" + std::to_string(grey.GetHeight()) +
                                  ", the first image " + std::to_string(width) + "x" + std::to_string(height) +
                                  ": every view comes from the same camera");
        }
        const CCalibrationImage view{grey.GetImageBuffer(), grey.GetWidth(), grey.GetHeight(), grey.GetWidthStep()};
        std::vector<CCalibrationPoint> points;
        if (!FindCalibrationTarget(view, pattern, points, problem)) return Fail(path, problem);
        views.push_back(std::move(points));
        if (static_cast<int>(i) + 1 == options.plane) planeImage = std::move(grey);
    }

    CCalibration calibration;
    CCalibrationReport report;
    if (!CalibrateCamera(views, width, height, pattern, options.plane - 1, calibration, report, problem))
        return Fail(views.size() == 1 ? options.images[0] : options.images.front() + " ... " + options.images.back(),
                    problem);

    // Checked before anything is written, so a failure leaves no file.
    if (!options.plot.empty()) {
        const std::string temporary = options.plot + ".tmp.png";
        if (!Plot(planeImage, report, temporary)) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return Fail(options.plot, "cannot write the plot");
        }
        std::error_code error;
        fs::rename(temporary, options.plot, error);
        if (error) {
            fs::remove(temporary, error);
            return Fail(options.plot, "cannot write the plot");
        }
    }
    if (!calibration.Save(options.output, problem)) {
        if (!options.plot.empty()) {
            std::error_code ignored;
            fs::remove(options.plot, ignored);
        }
        return Fail(options.output, problem);
    }

    char line[512];
    out << "calibration of " << width << "x" << height << " images, pattern " << pattern.m_Text << ", "
        << views.size() << (views.size() == 1 ? " view\n" : " views\n");
    if (report.m_PlaneOnly)
        out << "plane-only calibration (one view): homography with one radial term, principal point at the "
               "centre, valid on this plane only\n";
    out << "  view  points  rms px   image\n";
    for (std::size_t i = 0; i < report.m_Views.size(); ++i) {
        std::snprintf(line, sizeof line, "  %-4zu  %6zu  %7.4f  %s%s\n", i + 1, report.m_Views[i].m_Points.size(),
                      report.m_Views[i].m_RmsPx, options.images[i].c_str(),
                      static_cast<int>(i) + 1 == options.plane ? "  (measurement plane)" : "");
        out << line;
    }
    std::snprintf(line, sizeof line, "overall rms %.4f px\n", report.m_RmsPx);
    out << line;
    out << "  parameter   value              std dev\n";
    for (const CCalibrationParameter& p : report.m_Parameters) {
        std::snprintf(line, sizeof line, "  %-10s  %17.10g  %s\n", p.m_Name.c_str(), p.m_Value,
                      p.m_Fixed ? "fixed" : Number(p.m_StdDev, 6).c_str());
        out << line;
    }
    out << calibration.m_Unit << " per pixel on the plane:";
    const struct {
        const char* name;
        double u, v;
    } places[] = {{"centre", 0.5 * (width - 1), 0.5 * (height - 1)},
                  {"top-left", 0, 0},
                  {"top-right", width - 1.0, 0},
                  {"bottom-left", 0, height - 1.0},
                  {"bottom-right", width - 1.0, height - 1.0}};
    for (const auto& place : places) {
        double units = 0;
        std::string reason;
        out << (place.name == places[0].name ? " " : ", ") << place.name << " "
            << (calibration.UnitsPerPixel(place.u, place.v, units, reason) ? Number(units, 6) : "none (" + reason + ")");
    }
    out << "\nwritten " << options.output << (options.plot.empty() ? "" : ", plot " + options.plot) << "\n";
    return 0;
}

}  // namespace edgetriangle::tool
