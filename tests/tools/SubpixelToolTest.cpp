// The sub-pixel options through the edgetriangle command, run as a user
// runs it: the rendered sample's second recipe, lint and check.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include <edgetriangle/EdgeTriangle.h>

#include "SampleTool.h"

namespace fs = std::filesystem;

namespace {

using tool_test::Outcome;

// Both recipes of one rendered sample are inspected here, so a difference between their reports
// comes from the sub-pixel options and not from the images.
class SubpixelTool : public tool_test::SampleTool {
protected:
    // GoogleTest calls this once before the first test, so the tests share one set of rendered
    // files. A file written by a test needs a name that the other tests do not read.
    static void SetUpTestSuite() { RenderSample("tool-subpixel"); }
    static std::string Inspect(const std::string& recipe) { return InspectArgs(recipe); }
};

TEST_F(SubpixelTool, InspectsTheSubpixelRecipe)
{
    const Outcome json = Exec(Inspect("part-subpixel.recipe") + " --format json");
    // Stops the test here on failure, because parsing an empty or partial output would throw and
    // hide the command's own message.
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["models"][0]["subpixel"], 1);
    // The centre is the found corner plus half the 320x240 model: 173 + 160 = 333 and 121 + 120 =
    // 241.
    EXPECT_NEAR(j["models"][0]["center"]["x"].get<double>(), 333.0, 0.02);
    EXPECT_NEAR(j["models"][0]["center"]["y"].get<double>(), 241.0, 0.02);
    EXPECT_EQ(j["model_origin"]["x"], 173);  // the rectangle stays the integer match's
    ASSERT_EQ(j["markers"].size(), 6u);
    EXPECT_FALSE(j["markers"][0].contains("contour"));  // line markers have none
    // JSON arrays count from 0, so entry 3 is the marker that formulas and lint call marker 4.
    EXPECT_EQ(j["markers"][3]["contour"], 1);
    EXPECT_NEAR(j["markers"][3]["radius"].get<double>(), 20.25, 0.02);
    EXPECT_NEAR(j["markers"][3]["model_frame"]["center"]["x"].get<double>(), 200.4, 0.03);
    EXPECT_NEAR(j["markers"][5]["axes"]["major"].get<double>(), 60.0, 0.05);
    ASSERT_EQ(j["formulas"].size(), 6u);
    EXPECT_EQ(j["formulas"][5]["name"], "HoleDistance");
    // The offsets between the two hole centres are 69.8 and 49.6, which gives a distance of about
    // 85.63.
    EXPECT_NEAR(j["formulas"][5]["value"].get<double>(), std::hypot(200.4 - 270.2, 60.7 - 110.3), 0.03);

    // The recipe without the options reports without their keys.
    const nlohmann::json plain = nlohmann::json::parse(Exec(Inspect("part.recipe") + " --format json").out);
    // contains() tests for the key itself; a const JSON object must not be indexed with a key it
    // lacks.
    EXPECT_FALSE(plain["models"][0].contains("subpixel"));
    EXPECT_FALSE(plain["markers"][3].contains("contour"));

    const Outcome table = Exec(Inspect("part-subpixel.recipe"));
    EXPECT_NE(table.out.find("(sub-pixel centre)"), std::string::npos) << table.out;
    // This is a prefix match: 20.241 would pass, 20.25 would not.
    EXPECT_NE(table.out.find("radius 20.24"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(", sub-pixel"), std::string::npos) << table.out;
}

// The refined contours' edge points are drawn in yellow on the holes; the
// pixel chain's overlay has none there.
TEST_F(SubpixelTool, OverlayDrawsTheContourPoints)
{
    // Checks inside the lambda are EXPECT because the ASSERT macros return without a value, which
    // a lambda returning int does not allow.
    auto yellowOnHole = [&](const std::string& recipe) {
        const std::string picture = Sample(recipe + ".png");
        EXPECT_EQ(Exec(Inspect(recipe) + " --overlay " + picture).exitCode, 0);
        CQelImageData overlay;
        EXPECT_TRUE(overlay.LoadImageA(picture));
        // With the model at 173,121 the hole's centre lies at 373.4,181.7 in the source. The
        // window covers x 347 to 399 and y 156 to 207, at least five pixels more than the circle
        // on each side.
        int count = 0;
        // Hole 4: centre 200.4, 60.7 in the model frame, radius 20.25.
        for (int y = 121 + 35; y < 121 + 87; ++y)
            for (int x = 173 + 174; x < 173 + 227; ++x) {
                int r = 0, g = 0, b = 0;
                overlay.GetPixelValue(x, y, 0, r);
                overlay.GetPixelValue(x, y, 1, g);
                overlay.GetPixelValue(x, y, 2, b);
                count += r == 255 && g == 220 && b == 0;
            }
        return count;
    };
    // The circle's circumference is about 127 pixels, so more than 60 yellow ones means that
    // roughly half of the outline or more was drawn.
    EXPECT_GT(yellowOnHole("part-subpixel.recipe"), 60);
    EXPECT_EQ(yellowOnHole("part.recipe"), 0);
}

TEST_F(SubpixelTool, LintAndCheckKnowTheOptions)
{
    // The findings below name lines of this text, so adding or moving a line changes the expected
    // numbers. The temporary stream is closed at the end of the statement, before the command
    // reads the file.
    std::ofstream(dir / "options.recipe") << "MODEL_COUNT=1\n"
                                             "MARKER_COUNT=2\n"
                                             "FORMULA_COUNT=3\n"
                                             "MODEL_TYPE_SUBPIXEL_00=abc\n"
                                             "MARKER_MEASURE_TYPE_00=1\n"
                                             "MARKER_TYPE_CONTOUR_00=2\n"
                                             "MARKER_TYPE_CONTOUR_01=1\n"
                                             "MARKER_TYPE_CONTUOR_01=1\n"
                                             "FORMULA_FORMULATION_00=hypot([%1_X]-[%2_X], [%1_Y]-[%2_Y])\n"
                                             "FORMULA_FORMULATION_01=hypot([%1_X])\n"
                                             "FORMULA_FORMULATION_02=sqrt([%1_L]\n";
    const Outcome run = Exec("lint --recipe " + Sample("options.recipe"));
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected[] = {
        ":4: MODEL_TYPE_SUBPIXEL_00=abc is not a whole number: it reads as 0",
        ":6: MARKER_TYPE_CONTOUR_00=2 is neither 0 nor 1: the marker will fail with -18",
        ":7: MARKER_TYPE_CONTOUR_01=1: a contour mode has no effect on a line marker",
        ":8: unknown key MARKER_TYPE_CONTUOR_01: it is ignored (nearest known key: MARKER_TYPE_CONTOUR_01)",
        ":10: formula 2 'hypot([%1_X])': the expression has a syntax error",
        ":11: formula 3 'sqrt([%1_L]': the expression has a syntax error",
    };
    for (const std::string& finding : expected)
        EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
    EXPECT_EQ(run.out.find(":9:"), std::string::npos) << run.out;

    const Outcome clean = Exec("lint --recipe " + Sample("part-subpixel.recipe") + " --model " + Sample("model.png"));
    EXPECT_EQ(clean.exitCode, 0) << clean.out;

    // The single quotes keep the shell from splitting the formula at its blank. References count
    // markers from 1 while the printed names count from 0, so [%4_X] becomes 3_CenterX.
    const Outcome check = Exec("check --recipe " + Sample("part-subpixel.recipe") +
                               " 'hypot([%4_X]-[%5_X], [%4_Y]-[%5_Y])'");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "hypot(3_CenterX-4_CenterX, 3_CenterY-4_CenterY)\n");
    const Outcome broken = Exec("check --recipe " + Sample("part-subpixel.recipe") + " 'min([%4_L],)'");
    EXPECT_EQ(broken.exitCode, 1);
    // The references are still replaced and printed on stdout when the expression around them is
    // broken; the complaint goes to stderr.
    EXPECT_EQ(broken.out, "min(3_Length,)\n");
    EXPECT_NE(broken.err.find("syntax error"), std::string::npos) << broken.err;
}

}  // namespace
