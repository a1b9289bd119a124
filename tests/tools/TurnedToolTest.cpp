// A part found over angle through the edgetriangle command, run as a user
// runs it: the rendered sample turned by 37 degrees, its recipe searching
// the whole turn, and lint on angle ranges it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include <edgetriangle/EdgeTriangle.h>

#include "SampleTool.h"

namespace {

using tool_test::Outcome;

class TurnedTool : public tool_test::SampleTool {
protected:
    static void SetUpTestSuite() { RenderSample("tool-turned"); }
};

TEST_F(TurnedTool, ReportsTheAngleAndPlacesMarkersByThePose)
{
    const std::string args = "inspect --recipe " + Sample("part-turned.recipe") + " --model " + Sample("model.png") +
                             " --source " + Sample("source-turned.png");
    const Outcome json = Exec(args + " --format json --overlay " + Sample("overlay-turned.png"));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    const nlohmann::json& model = j["models"][0];
    EXPECT_EQ(model["angle_range"], 180.0);
    EXPECT_NEAR(model["angle"].get<double>(), 37.0, 0.05);
    const double cx = model["center"]["x"].get<double>(), cy = model["center"]["y"].get<double>();
    EXPECT_NEAR(cx, 331.4, 0.1);
    EXPECT_NEAR(cy, 236.7, 0.1);
    // The hole's centre: measured in the model frame, placed in the source
    // by c + Rot(angle)(p - m).
    const nlohmann::json& hole = j["markers"][3];
    const double px = hole["model_frame"]["center"]["x"], py = hole["model_frame"]["center"]["y"];
    EXPECT_NEAR(px, 200.4, 0.1);
    const double a = model["angle"].get<double>() * 3.14159265358979323846 / 180;
    EXPECT_NEAR(hole["source_frame"]["center"]["x"].get<double>(),
                cx + std::cos(a) * (px - 160) + std::sin(a) * (py - 120), 1e-6);
    EXPECT_NEAR(hole["source_frame"]["center"]["y"].get<double>(),
                cy - std::sin(a) * (px - 160) + std::cos(a) * (py - 120), 1e-6);
    EXPECT_TRUE(std::filesystem::exists(dir / "overlay-turned.png"));

    const Outcome table = Exec(args);
    EXPECT_NE(table.out.find("angle 36.9"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("placed by the found pose"), std::string::npos) << table.out;

    // The recipe without a range reports without the angle.
    const nlohmann::json plain =
        nlohmann::json::parse(Exec("inspect --recipe " + Sample("part.recipe") + " --model " + Sample("model.png") +
                                   " --source " + Sample("source.png") + " --format json")
                                  .out);
    EXPECT_FALSE(plain["models"][0].contains("angle"));
}

// The refined hole's edge points are drawn in yellow where the pose puts
// them: on a ring of the hole's radius about its placed centre.
TEST_F(TurnedTool, OverlayDrawsTheContourPointsByThePose)
{
    const std::string picture = Sample("overlay-turned-contours.png");
    const Outcome run = Exec("inspect --recipe " + Sample("part-turned.recipe") + " --model " + Sample("model.png") +
                             " --source " + Sample("source-turned.png") + " --format json --overlay " + picture);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json hole = nlohmann::json::parse(run.out)["markers"][3];
    ASSERT_EQ(hole["contour"], 1);
    const double cx = hole["source_frame"]["center"]["x"], cy = hole["source_frame"]["center"]["y"];
    const double radius = hole["radius"];
    CQelImageData overlay;
    ASSERT_TRUE(overlay.LoadImageA(picture));
    int onRing = 0, offRing = 0;
    for (int y = static_cast<int>(cy) - 30; y <= static_cast<int>(cy) + 30; ++y)
        for (int x = static_cast<int>(cx) - 30; x <= static_cast<int>(cx) + 30; ++x) {
            int r = 0, g = 0, b = 0;
            overlay.GetPixelValue(x, y, 0, r);
            overlay.GetPixelValue(x, y, 1, g);
            overlay.GetPixelValue(x, y, 2, b);
            if (r != 255 || g != 220 || b != 0) continue;
            const bool near = std::abs(std::hypot(x - cx, y - cy) - radius) <= 1.5;
            onRing += near;
            offRing += !near;
        }
    EXPECT_GT(onRing, 60);
    EXPECT_EQ(offRing, 0);
}

TEST_F(TurnedTool, LintNamesRangesTheSearchRefuses)
{
    std::ofstream(dir / "ranges.recipe") << "MODEL_COUNT=4\nMARKER_COUNT=1\n"
                                            "MODEL_ANGLE_RANGE_00=-5\n"
                                            "MODEL_ANGLE_RANGE_01=200\n"
                                            "MODEL_ANGLE_RANGE_02=abc\n"
                                            "MODEL_ANGLE_RANGE_03=180\n";
    const Outcome run = Exec("lint --recipe " + Sample("ranges.recipe"));
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected[] = {
        ":3: MODEL_ANGLE_RANGE_00=-5 is below 0: the model will fail with -9",
        ":4: MODEL_ANGLE_RANGE_01=200 is above 180: the model will fail with -9",
        ":5: MODEL_ANGLE_RANGE_02=abc is not a plain number: it reads as no number at all",
        ":5: MODEL_ANGLE_RANGE_02=abc is not a number: the model will fail with -9",
    };
    for (const std::string& finding : expected)
        EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
    EXPECT_EQ(run.out.find("MODEL_ANGLE_RANGE_03"), std::string::npos) << run.out;
}

}  // namespace
