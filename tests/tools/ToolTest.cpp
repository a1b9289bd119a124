// The edgetriangle command, run as a user runs it: a subprocess on the
// rendered sample and on broken inputs.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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
using tool_test::Slurp;

// The tests read one rendered sample and write altered recipes beside it under other names, so
// part.recipe and the images stay as rendered for whichever test runs next.
class Tool : public tool_test::SampleTool {
protected:
    // Passes another name than the sub-pixel suite does, and runs once for the whole suite.
    static void SetUpTestSuite() { RenderSample("tool-sample"); }
};

// The same arguments are run three times and only the format changes, so the table, JSON and CSV
// outputs describe the same inspection.
TEST_F(Tool, InspectsTheSampleInEveryFormat)
{
    const Outcome table = Exec(InspectArgs());
    EXPECT_EQ(table.exitCode, 0) << table.out << table.err;
    EXPECT_NE(table.out.find("1 success"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("BarWidth"), std::string::npos);

    const Outcome json = Exec(InspectArgs() + " --format json");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["code"], 1);
    EXPECT_TRUE(j["ok"].get<bool>());
    EXPECT_EQ(j["model_origin"]["x"], 173);
    EXPECT_EQ(j["model_origin"]["y"], 121);
    // The size is asserted before entries are read, because indexing a const JSON array past its
    // end is undefined.
    ASSERT_EQ(j["markers"].size(), 6u);
    // The bar is 32.5 px wide; both frames differ by the model's top-left.
    const auto& bar = j["markers"][0];
    EXPECT_EQ(bar["status_text"], "measured");
    EXPECT_NEAR(bar["length"].get<double>(), 32.5, 0.1);
    // The difference must equal the model's left edge, 173, almost to the last bit: the two frames
    // differ by a shift, not by a second measurement.
    EXPECT_DOUBLE_EQ(bar["source_frame"]["center"]["x"].get<double>() -
                         bar["model_frame"]["center"]["x"].get<double>(),
                     173.0);
    EXPECT_EQ(j["formulas"][0]["name"], "BarWidth");

    const Outcome csv = Exec(InspectArgs() + " --format csv");
    ASSERT_EQ(csv.exitCode, 0);
    std::istringstream lines(csv.out);
    std::string header;
    std::getline(lines, header);
    // rfind with start position 0 can only match at the beginning, so this is a "starts with" test
    // that leaves later columns open.
    EXPECT_EQ(header.rfind("source,record,index,", 0), 0u);
    int rows = 0;
    // The header has already been taken from the stream, so only data rows are counted, 13 in this
    // sample.
    for (std::string line; std::getline(lines, line);) ++rows;
    EXPECT_EQ(rows, 1 + 1 + 6 + 5);  // run, model, markers, formulas
}

// Exit code 2 stands for input or options the command cannot work with, and 1 for a run that was
// carried out but has a failure to report. The cases below keep the two apart.
TEST_F(Tool, ReportsFailuresAndBadInput)
{
    struct Case {
        std::string arguments;
        int exitCode;
        std::string error;  // must appear on stderr
    };
    // The last case exits with 1, unlike the others: the recipe is readable, but it has six
    // markers and so [%7_L] refers to none of them.
    const Case cases[] = {
        {"inspect --recipe " + Sample("missing.recipe") + " --model " + Sample("model.png") + " --source " +
             Sample("source.png"),
         2, "missing.recipe: cannot read the recipe: no such file"},
        {"inspect --recipe " + Sample("part.recipe") + " --model " + Sample("truth.txt") + " --source " +
             Sample("source.png"),
         2, "truth.txt: cannot read the model image"},
        {"inspect --recipe " + Sample("part.recipe") + " --model " + Sample("model.png") + " --source " +
             Sample("nothing.png"),
         2, "nothing.png"},
        {InspectArgs() + " --format xml", 2, "format"},
        {InspectArgs() + " --overlay " + Sample("overlay.jpg"), 2, "overlay.jpg: the overlay is a PNG"},
        {InspectArgs() + " --overlay " + Sample("no/such/overlay.png"), 2, "no folder"},
        {"frobnicate", 2, ""},
        {"check --recipe " + Sample("part.recipe") + " '[%7_L]'", 1, "names no marker"},
    };
    for (const Case& c : cases) {
        const Outcome run = Exec(c.arguments);
        // EXPECT lets the remaining cases run after a failure, and the printed arguments tell
        // which case it was.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.arguments << "\n" << run.err;
    }

    // A marker outside the image: the others are measured, the formulas do
    // not run, and every record says so with the recipe's marker type.
    std::string recipe = Slurp(dir / "part.recipe");
    const std::string key = "MARKER_ROI_TOP_03=";
    // The key includes its '=', so this is the position of the value's first character. The key
    // must be present in the rendered recipe, or the position is meaningless.
    const std::size_t at = recipe.find(key) + key.size();
    // Replaces the value up to the line's end and leaves the line break in place. The new number
    // is larger than 2147483647, the largest 32-bit int, so the case covers an oversized value as
    // well as a far-away region.
    recipe.replace(at, recipe.find('\n', at) - at, "99999999999");
    std::ofstream(dir / "outside.recipe") << recipe;
    const Outcome outside = Exec("inspect --recipe " + Sample("outside.recipe") + " --model " + Sample("model.png") +
                                 " --source " + Sample("source.png") + " --format json");
    // The images and the recipe were readable, so a failed marker gives 1 and the JSON is still
    // complete enough to parse.
    EXPECT_EQ(outside.exitCode, 1);
    const nlohmann::json j = nlohmann::json::parse(outside.out);
    EXPECT_EQ(j["code"], -10);
    EXPECT_EQ(j["markers"][3]["type"], "circle");
    EXPECT_EQ(j["markers"][3]["status_text"], "region outside the image");
    // A marker that was not measured has null for its values, so a reader cannot mistake a missing
    // radius for a radius of 0.
    EXPECT_TRUE(j["markers"][3]["model_frame"].is_null());
    EXPECT_TRUE(j["markers"][3]["radius"].is_null());
    // Marker 5 comes after the failing one and still has status 1: one bad region does not stop
    // the markers behind it.
    EXPECT_EQ(j["markers"][4]["status"], 1);
    // Formulas that did not run keep their entries, so the list has the same length as in a
    // successful run.
    ASSERT_EQ(j["formulas"].size(), 5u);
    EXPECT_EQ(j["formulas"][0]["status_text"], "not run");
    EXPECT_TRUE(j["formulas"][0]["value"].is_null());

    // Names from a recipe file need not be UTF-8: JSON output stays valid.
    recipe = Slurp(dir / "part.recipe");
    // The recipe is read again from the sample, so the oversized region from the step above is
    // gone and this run can succeed.
    const std::string name = "FORMULA_RESULT_NAME_00=BarWidth";
    // The byte 0xff cannot occur in UTF-8, while the comma and the quote are what CSV has to
    // escape, so one name serves both formats. The comma also ends the hex escape, which would
    // otherwise take in any hex digits that follow.
    recipe.replace(recipe.find(name), name.size(), "FORMULA_RESULT_NAME_00=Bar\xff,\"Width");
    std::ofstream(dir / "bytes.recipe") << recipe;
    const Outcome bytes = Exec("inspect --recipe " + Sample("bytes.recipe") + " --model " + Sample("model.png") +
                               " --source " + Sample("source.png") + " --format json");
    EXPECT_EQ(bytes.exitCode, 0) << bytes.err;
    // The three bytes EF BF BD are U+FFFD, the replacement character, in UTF-8: one invalid byte
    // became one such character and the rest of the name is unchanged.
    EXPECT_EQ(nlohmann::json::parse(bytes.out)["formulas"][0]["name"], "Bar\xef\xbf\xbd,\"Width");
    const Outcome csv = Exec("inspect --recipe " + Sample("bytes.recipe") + " --model " + Sample("model.png") +
                             " --source " + Sample("source.png") + " --format csv");
    // CSV keeps the raw byte. The comma puts the field in quotes, and the quote inside it is
    // doubled.
    EXPECT_NE(csv.out.find(",formula,1,,\"Bar\xff,\"\"Width\",1,"), std::string::npos) << csv.out;

    // A source where the part is absent: it runs, and says what failed.
    CQelImageData blank(200, 150, QEL_DEPTH_8U, 1);
    // Asserted because without this file the next run would fail on reading the image and never
    // reach the search for the model.
    ASSERT_TRUE(blank.SaveImage(Sample("blank.png")));
    const Outcome run = Exec("inspect --recipe " + Sample("part.recipe") + " --model " + Sample("model.png") +
                         " --source " + Sample("blank.png"));
    // The result is 1 and not 2: the image could be read, but the part was not found in it.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("first model not found"), std::string::npos) << run.out;
    // The last marker still has its row, with status 0, so the table lists the whole recipe even
    // when no marker was measured.
    EXPECT_NE(run.out.find("6  ellipse  0 not run"), std::string::npos) << run.out;
}

// Single pixels are compared with exact colours, which works because the overlay is a PNG and so
// keeps every value; the positions are model-frame coordinates shifted by the found corner
// 173,121.
TEST_F(Tool, OverlayShowsModelAndMarkers)
{
    const Outcome run = Exec(InspectArgs() + " --overlay " + Sample("overlay.png"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CQelImageData overlay;
    ASSERT_TRUE(overlay.LoadImageA(Sample("overlay.png")));
    ASSERT_EQ(overlay.GetChannels(), 3);
    // The lambda refers to the overlay variable, so after the second LoadImageA below it reads the
    // new picture.
    auto rgb = [&](int x, int y) {
        std::array<int, 3> c{};
        for (int k = 0; k < 3; ++k) overlay.GetPixelValue(x, y, k, c[static_cast<std::size_t>(k)]);
        return c;
    };
    // The model rectangle is drawn one pixel outside the found part.
    EXPECT_EQ(rgb(173 + 100, 121 - 1), (std::array<int, 3>{0, 200, 255}));
    // Marker 4's region (a measured hole) is framed in green.
    CRecipeTriangle recipe(Sample("part.recipe"));
    // The regions come from the recipe through the library's own reader, so the expected positions
    // follow the recipe. Index 3 is marker 4.
    const CRecipeMarker& hole = recipe.m_RecipeMarker[3];
    // The frame runs one pixel outside the region, so its left side is at m_RoiLeft - 1; five rows
    // down is clear of the frame's corner.
    EXPECT_EQ(rgb(173 + hole.m_RoiLeft - 1, 121 + hole.m_RoiTop + 5), (std::array<int, 3>{40, 230, 70}));
    // Marker 1's first edge (x 40.27 in the model frame) is drawn across its region.
    const CRecipeMarker& bar = recipe.m_RecipeMarker[0];
    // The edge at 40.27 is drawn in the nearest column, 40, which is column 213 of the source.
    EXPECT_EQ(rgb(173 + 40, 121 + bar.m_RoiTop + 3), (std::array<int, 3>{255, 220, 0}));

    // A failed marker's region is framed in red.
    std::string text = Slurp(dir / "part.recipe");
    const std::string key = "MARKER_ROI_LEFT_01=";
    const std::size_t at = text.find(key) + key.size();
    // Keys count from 0, so _01 moves marker 2. Its region now starts at 300, only 20 pixels
    // before the right edge of the 320-pixel-wide model.
    text.replace(at, text.find('\n', at) - at, "300");
    std::ofstream(dir / "failing.recipe") << text;
    // The exit code is 1, yet the picture must exist for the load that follows: a failed marker
    // does not prevent the overlay from being written.
    ASSERT_EQ(Exec("inspect --recipe " + Sample("failing.recipe") + " --model " + Sample("model.png") + " --source " +
                   Sample("source.png") + " --overlay " + Sample("failing.png"))
                  .exitCode,
              1);
    ASSERT_TRUE(overlay.LoadImageA(Sample("failing.png")));
    EXPECT_EQ(rgb(173 + 300 - 1, 121 + bar.m_RoiTop + 5), (std::array<int, 3>{255, 50, 50}));
}

// Six pictures on three threads may finish in any order, so the checks below depend on the command
// putting its output back into the order of the names.
TEST_F(Tool, InspectsFoldersInParallelInInputOrder)
{
    const fs::path shots = dir / "shots";
    fs::create_directories(shots);
    // Existing copies are overwritten, so files left in the folder by an earlier run do not make
    // the copy throw.
    for (int i = 0; i < 5; ++i) fs::copy_file(dir / "source.png", shots / ("shot" + std::to_string(i) + ".png"),
                                              fs::copy_options::overwrite_existing);
    std::ofstream(shots / "shot2b.png") << "not a picture";  // unreadable: reported in its place
    std::ofstream(shots / "notes.txt") << "not an image name: skipped";
    // Taken after the copies and before the run, so that a later write to shot0.png would show as
    // a changed time.
    const auto before = fs::last_write_time(shots / "shot0.png");
    // Overlays into the folder of the sources: none may replace a source.
    const Outcome run = Exec("inspect --recipe " + Sample("part.recipe") + " --model " + Sample("model.png") +
                             " --source " + shots.string() + " --format json --jobs 3 --overlay " + shots.string());
    // One unreadable picture is enough for exit code 2, although the other five are inspected and
    // reported.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("shot2b.png: cannot read the image: not a readable"), std::string::npos) << run.err;
    // shot2 comes before shot2b because the names are compared with their extension, and '.' sorts
    // before 'b'.
    const std::string names[] = {"shot0", "shot1", "shot2", "shot2b", "shot3", "shot4"};
    std::istringstream lines(run.out);
    std::size_t index = 0;
    // The output is one JSON object per line, so each line is parsed by itself; with several
    // sources the text as a whole is not one JSON document.
    for (std::string line; std::getline(lines, line) && index < std::size(names); ++index) {
        const nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_EQ(fs::path(j["source"].get<std::string>()).stem(), names[index]);
        // The unreadable picture has null as its code, which keeps it apart from an inspection
        // that ran and returned a number.
        EXPECT_EQ(j["code"], names[index] == "shot2b" ? nlohmann::json(nullptr) : nlohmann::json(1));
    }
    // Catches output that stops early, which the loop alone would accept.
    EXPECT_EQ(index, std::size(names));
    EXPECT_EQ(fs::last_write_time(shots / "shot0.png"), before);
    // The name shot0.png is taken by the source, so the overlay gets a numbered name beside it.
    EXPECT_TRUE(fs::exists(shots / "shot0-1.png"));
}

TEST_F(Tool, LintFindsWhatTheFormatLetsPass)
{
    // Each line is text that can be mistaken for a working setting, such as a decimal comma, a
    // blank before '=' or a key in lower case. Expected findings refer to these lines by number,
    // so their order matters.
    std::ofstream(dir / "bad.recipe") << "MODEL_COUNT=1\n"
                                         "MARKER_COUNT=1\n"
                                         "FORMULA_COUNT=1\n"
                                         "MODEL_SCORE_STOP_00=0.9\n"
                                         "MODEL_TYPE_BAND_00 =3\n"
                                         "MARKER_EDGE_POSI_THRES_00=0,5\n"
                                         "marker_roi_top_0=10\n"
                                         "just a line\n"
                                         "MARKER_ROI_LEFT_00=300\n"
                                         "MARKER_ROI_LEFT_03=300\n"
                                         "MARKER_ROI_TOP_00=10\n"
                                         "MARKER_ROI_WIDTH_00=40\n"
                                         "MARKER_ROI_HEIGHT_00=20\n"
                                         "MARKER_ROI_LEFT_00=5\n"
                                         "FORMULA_FORMULATION_00=[%2_L]*2\n";
    // The model image supplies the 320x240 size against which the marker's region is checked.
    const Outcome run = Exec("lint --recipe " + Sample("bad.recipe") + " --model " + Sample("model.png"));
    EXPECT_EQ(run.exitCode, 1);
    const std::string expected[] = {
        ":4: unknown key MODEL_SCORE_STOP_00: it is ignored (nearest known key: MODEL_SOCRE_STOP_00",
        ":5: blank around the key 'MODEL_TYPE_BAND_00 '",
        ":6: MARKER_EDGE_POSI_THRES_00=0,5 is not a plain number (the decimal separator is '.'): it reads as 0",
        ":7: unknown key marker_roi_top_0: it is ignored (nearest known key: MARKER_ROI_TOP_00)",
        ":8: no '=' on this line",
        ":10: keys of marker 4 (keys _03) are ignored: MARKER_COUNT is 1",
        ":14: duplicate key MARKER_ROI_LEFT_00: the first one, at line 9, wins",
        ":1: no keys for model 1 (keys _00): every field takes its file default (MODEL_LEVEL_FIRST 4 instead of 2)",
        ":2: MARKER_CIRCLE_THRESHOLD_00 is missing: it reads as 20, while a marker made in memory has 100",
        ":9: marker 1: region 300,10 40x20 is empty or not inside the model image 320x240",
        ":15: formula 1 '[%2_L]*2': a reference is malformed or names no marker",
    };
    for (const std::string& finding : expected)
        EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;

    const Outcome clean = Exec("lint --recipe " + Sample("part.recipe") + " --model " + Sample("model.png"));
    EXPECT_EQ(clean.exitCode, 0) << clean.out;

    // A large count without keys is one finding, not one per record.
    std::ofstream(dir / "count.recipe") << "MODEL_COUNT=1\nMARKER_COUNT=90000\n";
    const Outcome count = Exec("lint --recipe " + Sample("count.recipe"));
    // The range is given in both countings: markers 1 to 90000 have the keys _00 to _89999.
    EXPECT_NE(count.out.find(":2: no keys for markers 1 to 90000 (keys _00 to _89999)"), std::string::npos)
        << count.out;
    // With a finding per marker the output would be far longer than this limit.
    EXPECT_LT(count.out.size(), 1000u);
}

TEST_F(Tool, ProfileAndCheckAndRecipes)
{
    const Outcome profile = Exec("profile --recipe " + Sample("part.recipe") + " --image " + Sample("model.png") +
                             " --marker 1 --plot " + Sample("profile.png"));
    EXPECT_EQ(profile.exitCode, 0) << profile.err;
    EXPECT_NE(profile.out.find("<- first"), std::string::npos) << profile.out;
    CQelImageData plot;
    ASSERT_TRUE(plot.LoadImageA(Sample("profile.png")));
    // Counted along one row of the plot. An upright line one pixel wide adds one, so the expected
    // 2 stands for the two edges that were chosen.
    int chosen = 0;  // pixels of the lines at the chosen edges
    for (int x = 0; x < plot.GetWidth(); ++x) {
        int r = 0, g = 0, b = 0;
        plot.GetPixelValue(x, 100, 0, r);
        plot.GetPixelValue(x, 100, 1, g);
        plot.GetPixelValue(x, 100, 2, b);
        chosen += r == 40 && g == 230 && b == 70;
    }
    EXPECT_EQ(chosen, 2);
    // Marker 3 measures on the Sobel gradient: there is no intensity profile to print.
    const Outcome sobel = Exec("profile --recipe " + Sample("part.recipe") + " --image " + Sample("model.png") +
                               " --marker 3");
    // A marker without an intensity profile is no error: the command succeeds and prints '-' in
    // place of the value.
    EXPECT_EQ(sobel.exitCode, 0);
    EXPECT_NE(sobel.out.find("    20          -  "), std::string::npos) << sobel.out;

    const Outcome check = Exec("check --recipe " + Sample("part.recipe") + " '([%1_S]-[%2_F])*0.5'");
    EXPECT_EQ(check.exitCode, 0);
    // The whole output is compared, so only the references may change: [%1_S] becomes 0_Second,
    // and the brackets, operators and factor stay as typed.
    EXPECT_EQ(check.out, "(0_Second-1_First)*0.5\n");

    // The first entry points at files of the sample and the second at a recipe that does not
    // exist, so one call covers a listed and a dropped entry.
    std::ofstream(dir / "RecipeTriangle.ini") << "RECIPE_COUNT=2\nRECIPE_NAME_00=sample\n"
                                                 "RECIPE_RECIPE_FILE_00=part.recipe\n"
                                                 "RECIPE_MODEL_FILE_00=model.png\n"
                                                 "RECIPE_NAME_01=gone\nRECIPE_RECIPE_FILE_01=gone.recipe\n";
    setenv("EDGETRIANGLE_RECIPE_DIR", dir.c_str(), 1);  // inherited by the subprocess
    const Outcome listed = Exec("recipes " + Sample("RecipeTriangle.ini"));
    // Removed straight after the call, since later commands started by this process would inherit
    // it too.
    unsetenv("EDGETRIANGLE_RECIPE_DIR");
    // The library drops the entry whose recipe file is missing; the command says so.
    EXPECT_EQ(listed.exitCode, 1) << listed.err;
    // The columns are compared with their padding, so a changed width fails here. The last three
    // numbers are the sample's 1 model, 6 markers and 5 formulas.
    EXPECT_NE(listed.out.find("  1  sample               part.recipe          model.png                 1       6        5\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("dropped entry 2 (gone): " + Sample("gone.recipe") + ": no such file"), std::string::npos)
        << listed.out;
}

}  // namespace
