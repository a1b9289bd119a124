// edgetriangle calibrate and inspect --calibration, run as a user runs them:
// on rendered views of a chessboard through a known lens, on the rendered
// sample part with a calibration whose plane values are known exactly, and
// on broken inputs.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/calibration/Calibration.h>

#include "SampleTool.h"
#include "support/RenderedPlane.h"

namespace fs = std::filesystem;

namespace {

using tool_test::Outcome;
using tool_test::Slurp;

constexpr double kDeg = std::numbers::pi / 180;

void SavePng(const edgetriangle::test_support::RenderedView& view, const fs::path& path)
{
    CQelImageData image(view.width, view.height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < view.height; ++y)
        std::copy_n(&view.pixels[static_cast<std::size_t>(y) * view.width], view.width,
                    image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep());
    ASSERT_EQ(image.SaveImage(path.string()), 1);
}

// A pinhole camera square to the plane at 0.1 mm per pixel, the plane's
// origin at pixel (0, 0): every plane value is a tenth of the pixel value.
const char* kTenthMillimetre = R"({"image_width": 640, "image_height": 480,
  "camera_matrix": [[1000, 0, 319.5], [0, 1000, 239.5], [0, 0, 1]], "distortion": [0, 0, 0, 0, 0],
  "plane_rotation": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "plane_translation": [-31.95, -23.95, 100],
  "rms_px": 0.05, "views": 1, "pattern": "chessboard:7x5:4", "unit": "mm"})";

class CalibrateTool : public tool_test::SampleTool {
protected:
    static void SetUpTestSuite()
    {
        RenderSample("calibrate-sample");
        CCalibration camera;
        camera.m_ImageWidth = 640;
        camera.m_ImageHeight = 480;
        camera.m_CameraMatrix = {800, 0, 322.5, 0, 800, 237.0, 0, 0, 1};
        camera.m_Distortion = {-0.2, 0.05, 0.0005, -0.0004, 0};
        for (int i = 0; i < 6; ++i) {
            const double axis = i * 67 * kDeg, tilt = (i == 0 ? 12 : 20 + 5 * (i % 4)) * kDeg;
            const CCalibration pose = edgetriangle::test_support::LookAt(
                camera, std::cos(axis), std::sin(axis), tilt, (i * 13 % 21 - 10) * kDeg, 12, 8,
                i == 0 ? 0 : 8 * std::cos(axis), i == 0 ? 0 : 6 * std::sin(axis), 120 + 5 * (i % 3));
            SavePng(edgetriangle::test_support::RenderPlane(pose, edgetriangle::test_support::Chessboard(7, 5, 4), 0.45,
                                                           0.8, 1.0, i + 1),
                    dir / ("view" + std::to_string(i + 1) + ".png"));
        }
        std::ofstream(dir / "tenth.json") << kTenthMillimetre;
    }
    static std::string Views(int count)
    {
        std::string views;
        for (int i = 1; i <= count; ++i) views += " " + Sample("view" + std::to_string(i) + ".png");
        return views;
    }
};

TEST_F(CalibrateTool, CalibratesFromViewsAndReportsEveryFigure)
{
    fs::remove(dir / "station.json");
    const Outcome run = Exec("calibrate --pattern chessboard:7x5:4 -o " + Sample("station.json") + " --plot " +
                             Sample("residuals.png") + Views(6));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* expected : {"6 views", "overall rms", "(measurement plane)", "fx", "k1", "plane tz",
                                 "mm per pixel on the plane: centre", "bottom-right"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    CCalibration calibration;
    std::string problem;
    ASSERT_EQ(calibration.Load(Sample("station.json"), problem), 1) << problem;
    EXPECT_NEAR(calibration.m_CameraMatrix[0], 800, 4);
    EXPECT_EQ(calibration.m_Views, 6);
    EXPECT_EQ(calibration.m_Pattern, "chessboard:7x5:4");
    CQelImageData plot;
    EXPECT_EQ(plot.LoadImageA(Sample("residuals.png")), 1);
    EXPECT_EQ(plot.GetWidth(), 640);
}

TEST_F(CalibrateTool, OneViewSaysItIsAPlaneOnlyCalibration)
{
    const Outcome run = Exec("calibrate --pattern chessboard:7x5:4 -o " + Sample("plane.json") + Views(1));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("plane-only calibration"), std::string::npos) << run.out;
}

TEST_F(CalibrateTool, BadInputExitsTwoWithOneLineAndWritesNothing)
{
    std::ofstream(dir / "garbage.png") << "not a picture";
    struct Case {
        const char* name;
        std::string arguments;
        std::string named;
        const char* problem;
    } cases[] = {
        {"pattern does not parse", "--pattern chessboard:7by5:4" + Views(2), "--pattern 'chessboard:7by5:4'",
         "not COLSxROWS"},
        {"image without the target", "--pattern chessboard:7x5:4" + Views(1) + " " + Sample("source.png"),
         Sample("source.png"), "no chessboard of 7x5 inner corners found"},
        {"wrong pattern size", "--pattern chessboard:8x5:4" + Views(2), Sample("view1.png"), "no chessboard of 8x5"},
        {"missing image", "--pattern chessboard:7x5:4 " + Sample("nothing.png"), Sample("nothing.png"),
         "cannot read the image"},
        {"damaged image", "--pattern chessboard:7x5:4 " + Sample("garbage.png"), Sample("garbage.png"),
         "cannot read the image"},
        {"images of two sizes", "--pattern chessboard:7x5:4" + Views(1) + " " + Sample("model.png"),
         Sample("model.png"), "every view comes from the same camera"},
        {"plane view beyond the images", "--pattern chessboard:7x5:4 --plane 3" + Views(2), "--plane 3",
         "not one of the 2 images"},
        {"views that do not constrain", "--pattern chessboard:7x5:4" + Views(1) + Views(1) + Views(1),
         Sample("view1.png") + " ... " + Sample("view1.png"), "do not constrain"},
        {"plot not a PNG", "--pattern chessboard:7x5:4 --plot " + Sample("plot.bmp") + Views(2), Sample("plot.bmp"),
         "name it .png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.json");
        const Outcome run = Exec("calibrate -o " + Sample("out.json") + " " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_EQ(run.err.rfind("edgetriangle: " + c.named + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(fs::exists(dir / "out.json"));
        EXPECT_FALSE(fs::exists(dir / "plot.bmp"));
    }
}

TEST_F(CalibrateTool, InspectAddsPlaneValuesBesideThePixelValues)
{
    const Outcome pixels = Exec(InspectArgs() + " --format json");
    const Outcome plane = Exec(InspectArgs() + " --format json --calibration " + Sample("tenth.json"));
    ASSERT_EQ(pixels.exitCode, 0) << pixels.err;
    ASSERT_EQ(plane.exitCode, 0) << plane.err;
    const auto p = nlohmann::json::parse(pixels.out), m = nlohmann::json::parse(plane.out);
    ASSERT_EQ(m["markers"].size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& px = p["markers"][i];
        const auto& mm = m["markers"][i]["mm"];
        ASSERT_TRUE(mm.is_object()) << m["markers"][i];
        // Every pixel key is as it was.
        for (auto it = px.begin(); it != px.end(); ++it) EXPECT_EQ(m["markers"][i][it.key()], it.value()) << it.key();
        const auto& source = px["source_frame"];
        if (px["type"] == "line") {
            EXPECT_NEAR(mm["first"][0].get<double>(), 0.1 * source["first"]["x"].get<double>(), 1e-9);
            EXPECT_NEAR(mm["first"][1].get<double>(), 0.1 * source["first"]["y"].get<double>(), 1e-9);
            EXPECT_NEAR(mm["second"][0].get<double>(), 0.1 * source["second"]["x"].get<double>(), 1e-9);
            EXPECT_NEAR(mm["length"].get<double>(), 0.1 * px["length"].get<double>(), 1e-9);
        } else if (px["type"] == "circle") {
            EXPECT_NEAR(mm["centre"][0].get<double>(), 0.1 * source["center"]["x"].get<double>(), 1e-9);
            EXPECT_NEAR(mm["radius"].get<double>(), 0.1 * px["radius"].get<double>(), 1e-9);
        } else {
            EXPECT_NEAR(mm["axes"][0].get<double>(), 0.1 * px["axes"]["major"].get<double>(), 1e-9);
            EXPECT_NEAR(mm["axes"][1].get<double>(), 0.1 * px["axes"]["minor"].get<double>(), 1e-9);
            EXPECT_NEAR(mm["angle"].get<double>(), px["angle"].get<double>(), 1e-6);
        }
    }
    // Formulas a second time on the plane values: references carry six decimals.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(m["formulas"][i]["value_mm"].get<double>(), 0.1 * p["formulas"][i]["value"].get<double>(), 2e-6)
            << m["formulas"][i];
    // The tolerance band is written in pixels: on the plane the bar is outside it.
    EXPECT_EQ(m["formulas"][4]["value_mm"], 0.0);
    EXPECT_FALSE(p["markers"][0].contains("mm"));
    EXPECT_FALSE(p["formulas"][0].contains("value_mm"));

    const Outcome table = Exec(InspectArgs() + " --calibration " + Sample("tenth.json"));
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("length 3.2459 mm"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("on the plane 3.2"), std::string::npos) << table.out;
}

TEST_F(CalibrateTool, ATurnedPartIsPlacedByItsPoseBeforeTheMapping)
{
    const std::string args = "inspect --recipe " + Sample("part-turned.recipe") + " --model " + Sample("model.png") +
                             " --source " + Sample("source-turned.png") + " --format json";
    const Outcome pixels = Exec(args);
    const Outcome plane = Exec(args + " --calibration " + Sample("tenth.json"));
    ASSERT_EQ(plane.exitCode, pixels.exitCode) << plane.err;
    const auto p = nlohmann::json::parse(pixels.out), m = nlohmann::json::parse(plane.out);
    ASSERT_NE(p["models"][0]["angle"].get<double>(), 0.0);
    int lines = 0;
    for (std::size_t i = 0; i < m["markers"].size(); ++i) {
        SCOPED_TRACE(i);
        const auto& px = p["markers"][i];
        if (px["type"] != "line" || px["status"] != 1) continue;
        ++lines;
        const auto& mm = m["markers"][i]["mm"];
        EXPECT_NEAR(mm["first"][0].get<double>(), 0.1 * px["source_frame"]["first"]["x"].get<double>(), 1e-9);
        EXPECT_NEAR(mm["first"][1].get<double>(), 0.1 * px["source_frame"]["first"]["y"].get<double>(), 1e-9);
        EXPECT_NEAR(mm["second"][1].get<double>(), 0.1 * px["source_frame"]["second"]["y"].get<double>(), 1e-9);
        EXPECT_NEAR(mm["length"].get<double>(), 0.1 * px["length"].get<double>(), 1e-9);
    }
    EXPECT_GT(lines, 0);
}

TEST_F(CalibrateTool, RefinedContoursAreFittedAgainOnThePlane)
{
    // Sub-pixel circles and the ellipse: their edge points mapped and fitted
    // again, so at a tenth of a millimetre per pixel the plane fit is the
    // pixel fit scaled.
    const Outcome pixels = Exec(InspectArgs("part-subpixel.recipe") + " --format json");
    const Outcome plane =
        Exec(InspectArgs("part-subpixel.recipe") + " --format json --calibration " + Sample("tenth.json"));
    ASSERT_EQ(plane.exitCode, 0) << plane.err;
    const auto p = nlohmann::json::parse(pixels.out), m = nlohmann::json::parse(plane.out);
    int refined = 0;
    for (std::size_t i = 0; i < m["markers"].size(); ++i) {
        SCOPED_TRACE(i);
        const auto& px = p["markers"][i];
        const auto& mm = m["markers"][i]["mm"];
        if (!px.contains("contour")) continue;
        ++refined;
        EXPECT_NEAR(mm["centre"][0].get<double>(), 0.1 * px["source_frame"]["center"]["x"].get<double>(), 1e-6);
        EXPECT_NEAR(mm["centre"][1].get<double>(), 0.1 * px["source_frame"]["center"]["y"].get<double>(), 1e-6);
        if (px["type"] == "circle") {
            EXPECT_NEAR(mm["radius"].get<double>(), 0.1 * px["radius"].get<double>(), 1e-6);
        } else {
            EXPECT_NEAR(mm["axes"][0].get<double>(), 0.1 * px["axes"]["major"].get<double>(), 1e-6);
            EXPECT_NEAR(mm["angle"].get<double>(), px["angle"].get<double>(), 1e-4);
        }
    }
    EXPECT_EQ(refined, 3);
}

TEST_F(CalibrateTool, CsvAddsPlaneColumnsAfterThePixelColumns)
{
    const Outcome pixels = Exec(InspectArgs() + " --format csv");
    const Outcome plane = Exec(InspectArgs() + " --format csv --calibration " + Sample("tenth.json"));
    ASSERT_EQ(plane.exitCode, 0) << plane.err;
    std::istringstream a(pixels.out), b(plane.out);
    std::string pixelLine, planeLine;
    std::getline(a, pixelLine);
    std::getline(b, planeLine);
    EXPECT_EQ(planeLine, pixelLine + ",value_mm,minor_axis_mm,angle_mm,center_x_mm,center_y_mm,first_x_mm,first_y_mm,"
                                     "second_x_mm,second_y_mm");
    int markers = 0, formulas = 0;
    while (std::getline(a, pixelLine) && std::getline(b, planeLine)) {
        ASSERT_EQ(planeLine.rfind(pixelLine + ",", 0), 0u) << planeLine;
        const std::string added = planeLine.substr(pixelLine.size() + 1);
        EXPECT_EQ(std::count(added.begin(), added.end(), ','), 8) << added;
        if (pixelLine.find(",marker,") != std::string::npos) {
            ++markers;
            EXPECT_NE(added.substr(0, added.find(',')), "") << planeLine;
        }
        if (pixelLine.find(",formula,") != std::string::npos) ++formulas;
        if (pixelLine.find(",model,") != std::string::npos) {
            EXPECT_EQ(added, ",,,,,,,,");
        }
    }
    EXPECT_EQ(markers, 6);
    EXPECT_EQ(formulas, 5);
}

TEST_F(CalibrateTool, InspectRefusesAnUnusableCalibration)
{
    std::ofstream(dir / "broken.json") << "{\"image_width\": 640";
    std::string other = kTenthMillimetre;
    other.replace(other.find("640"), 3, "1280");
    std::ofstream(dir / "other-size.json") << other;
    struct Case {
        const char* file;
        std::string line;
    } cases[] = {
        {"missing.json", "edgetriangle: " + Sample("missing.json") + ": cannot read the calibration: no such file\n"},
        {"broken.json", "edgetriangle: " + Sample("broken.json") + ": cannot read the calibration: not a JSON object\n"},
        {"other-size.json", "edgetriangle: " + Sample("source.png") + ": is 640x480, the calibration " +
                                Sample("other-size.json") + " was made for 1280x480 images\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome run = Exec(InspectArgs() + " --format csv --calibration " + Sample(c.file));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.line);
    }
}

}  // namespace
