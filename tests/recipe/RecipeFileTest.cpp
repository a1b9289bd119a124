/*
 * Fixes the recipe file format from both sides: the exact bytes written, and the values read from
 * complete, partial and malformed text. The helpers build a recipe with extreme values, write it,
 * read it back and compare it field by field, with reals compared after rounding to the eight
 * decimals of the file. Further tests cover the defaults for missing keys, the limits on record
 * counts, and failures: a failed read leaves the recipe empty, a failed write leaves the folder
 * unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/records/RecipeTriangle.h"
#include "recipe/RecipeTestSupport.h"

using edgetriangle::framework::FormatFixed;
using edgetriangle::framework::ParseReal;
using recipetest::Lines;
using recipetest::ReadBytes;
using recipetest::Snapshot;
using recipetest::TempFolder;
using recipetest::WriteBytes;

namespace {

// Gives the value a real has after one trip through the file: 1.0 / 3.0 becomes 0.33333333 and
// 1e-9 becomes 0. Comparing with the original would fail for such values.
double Rounded(double value) { return ParseReal(FormatFixed(value, 8)); }

// Holds two records of each kind, the first with values unlike the defaults and the second with
// the defaults, so a mix-up of the indices 00 and 01 shows. The numbers are chosen to strain the
// format: the ends of int, a real with 301 digits, and reals too small for eight decimals.
CRecipeTriangle SampleRecipe()
{
    CRecipeTriangle recipe;
    CRecipeModel model;
    model.m_TypeBand = 1;
    model.m_TypeData = 7;
    model.m_TypeMethod = 1;
    model.m_ScoreThres = 0.123456789;
    model.m_ScoreStop = 1.0 / 3.0;
    // Has no line in the file, so 42 must be lost on the way; ExpectModelEqual expects 1 after
    // reading.
    model.m_Reserved = 42;
    model.m_LevelFirst = 3;
    model.m_LevelSecond = 2;
    model.m_LevelRange = -12;
    recipe.AddRecipeModel(model);
    recipe.AddRecipeModel(CRecipeModel());

    CRecipeMarker marker;
    marker.m_TypeBand = 0;
    marker.m_TypeSubpixel = 4;
    marker.m_TypePreprocess = 1;
    marker.m_MeasureType = 2;
    marker.m_EdgeLeft = 0;
    marker.m_EdgeRight = 1;
    marker.m_EdgeKernelSize = 9;
    marker.m_EdgeKernelSigma = 2.718281828459;
    marker.m_EdgeAngle = -45.5;
    marker.m_EdgeThreshold = 1e-9;
    marker.m_EdgePosiThres = 12345678.987654321;
    marker.m_EdgeNegaThres = -0.000000004;
    marker.m_EdgeDirection = 0;
    marker.m_EdgeSearchType = 2;
    marker.m_Iteration = INT_MAX;
    marker.m_Length = 1e300;
    marker.m_LengthVariation = -1e-300;
    marker.m_CircleThreshold = INT_MIN;
    marker.m_CircleBlobMargin = 0;
    marker.m_RoiLeft = 10;
    marker.m_RoiTop = 20;
    marker.m_RoiWidth = 300;
    marker.m_RoiHeight = 40;
    recipe.AddRecipeMarker(marker);
    recipe.AddRecipeMarker(CRecipeMarker());

    CRecipeFormula formula;
    // Blanks at both ends and an equals sign inside must survive, as values are not trimmed and
    // only the first equals sign of a line splits it.
    formula.m_ResultName = " distance = a ";
    // The accent must stay in texts, although integers drop it on reading.
    formula.m_Formulation = "[%1_C]-[%2_C]=x`y";
    // Items are not stored in the file; the round trip expects an empty list after reading.
    formula.AddItem(CFormulaItem());
    recipe.AddRecipeFormula(formula);
    recipe.AddRecipeFormula(CRecipeFormula());
    return recipe;
}

// Integers must come back unchanged, reals as rounded by the file.
void ExpectModelEqual(const CRecipeModel& read, const CRecipeModel& written)
{
    EXPECT_EQ(read.m_TypeBand, written.m_TypeBand);
    EXPECT_EQ(read.m_TypeData, written.m_TypeData);
    EXPECT_EQ(read.m_TypeMethod, written.m_TypeMethod);
    EXPECT_EQ(read.m_ScoreThres, Rounded(written.m_ScoreThres));
    EXPECT_EQ(read.m_ScoreStop, Rounded(written.m_ScoreStop));
    EXPECT_EQ(read.m_Reserved, 1);  // has no key
    EXPECT_EQ(read.m_LevelFirst, written.m_LevelFirst);
    EXPECT_EQ(read.m_LevelSecond, written.m_LevelSecond);
    EXPECT_EQ(read.m_LevelRange, written.m_LevelRange);
}

// Works like ExpectModelEqual. EXPECT rather than ASSERT lets one run report every field that
// differs. A new marker field with a key needs a line here and a value other than its default in
// SampleRecipe.
void ExpectMarkerEqual(const CRecipeMarker& read, const CRecipeMarker& written)
{
    EXPECT_EQ(read.m_TypeBand, written.m_TypeBand);
    EXPECT_EQ(read.m_TypeSubpixel, written.m_TypeSubpixel);
    EXPECT_EQ(read.m_TypePreprocess, written.m_TypePreprocess);
    EXPECT_EQ(read.m_MeasureType, written.m_MeasureType);
    EXPECT_EQ(read.m_EdgeLeft, written.m_EdgeLeft);
    EXPECT_EQ(read.m_EdgeRight, written.m_EdgeRight);
    EXPECT_EQ(read.m_EdgeKernelSize, written.m_EdgeKernelSize);
    EXPECT_EQ(read.m_EdgeKernelSigma, Rounded(written.m_EdgeKernelSigma));
    EXPECT_EQ(read.m_EdgeAngle, Rounded(written.m_EdgeAngle));
    EXPECT_EQ(read.m_EdgeThreshold, Rounded(written.m_EdgeThreshold));
    EXPECT_EQ(read.m_EdgePosiThres, Rounded(written.m_EdgePosiThres));
    EXPECT_EQ(read.m_EdgeNegaThres, Rounded(written.m_EdgeNegaThres));
    EXPECT_EQ(read.m_EdgeDirection, written.m_EdgeDirection);
    EXPECT_EQ(read.m_EdgeSearchType, written.m_EdgeSearchType);
    EXPECT_EQ(read.m_Iteration, written.m_Iteration);
    EXPECT_EQ(read.m_Length, Rounded(written.m_Length));
    EXPECT_EQ(read.m_LengthVariation, Rounded(written.m_LengthVariation));
    EXPECT_EQ(read.m_CircleThreshold, written.m_CircleThreshold);
    EXPECT_EQ(read.m_CircleBlobMargin, written.m_CircleBlobMargin);
    EXPECT_EQ(read.m_RoiLeft, written.m_RoiLeft);
    EXPECT_EQ(read.m_RoiTop, written.m_RoiTop);
    EXPECT_EQ(read.m_RoiWidth, written.m_RoiWidth);
    EXPECT_EQ(read.m_RoiHeight, written.m_RoiHeight);
}

// Reads `text` as a recipe file.
CRecipeTriangle ReadText(const TempFolder& folder, const std::string& text, int* result = nullptr)
{
    const std::string path = folder.Path("in.rcp");
    WriteBytes(path, text);
    // Starts from a filled recipe, so records that a read fails to replace show up in the tests'
    // counts.
    CRecipeTriangle recipe = SampleRecipe();
    const int read = recipe.ReadRecipe(path);
    // Callers that pass no pointer look only at the recipe; a failed read is then seen through its
    // empty lists.
    if (result != nullptr) *result = read;
    return recipe;
}

}  // namespace

// The three counts come first, even those that are 0. Every byte is fixed, the spelling
// MODEL_SOCRE_STOP_00 included: a reader matches keys exactly and would take its default for any
// other spelling.
TEST(RecipeFile, WritesTheOneModelExampleByteForByte)
{
    const TempFolder folder;
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("one.rcp")), 1);
    EXPECT_EQ(ReadBytes(folder.Path("one.rcp")),
              Lines({"MODEL_COUNT=1", "MARKER_COUNT=0", "FORMULA_COUNT=0", "MODEL_TYPE_BAND_00=3",
                     "MODEL_TYPE_DATA_00=0", "MODEL_TYPE_METHOD_00=0", "MODEL_SCORE_THRES_00=0.80000000",
                     "MODEL_SOCRE_STOP_00=0.95000000", "MODEL_LEVEL_FIRST_00=2", "MODEL_LEVEL_SECOND_00=1",
                     "MODEL_LEVEL_RANGE_00=10"}));
}

// Has no model, so the marker keys follow the counts directly and the formula keys come last. The
// comparison also shows that nothing else is written, such as a line for MARKER_TYPE_CONTOUR while
// it is zero.
TEST(RecipeFile, WritesEveryKeyInOrder)
{
    const TempFolder folder;
    CRecipeTriangle recipe;
    recipe.AddRecipeMarker(CRecipeMarker());
    CRecipeFormula formula;
    formula.m_ResultName = "d";
    formula.m_Formulation = "[%1_L]";
    recipe.AddRecipeFormula(formula);
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("m.rcp")), 1);
    EXPECT_EQ(ReadBytes(folder.Path("m.rcp")),
              Lines({"MODEL_COUNT=0",
                     "MARKER_COUNT=1",
                     "FORMULA_COUNT=1",
                     "MARKER_TYPE_BAND_00=3",
                     "MARKER_TYPE_SUBPIXEL_00=1",
                     "MARKER_TYPE_PREPROCESS_00=0",
                     "MARKER_MEASURE_TYPE_00=0",
                     "MARKER_EDGE_LEFT_00=1",
                     "MARKER_EDGE_RIGHT_00=0",
                     "MARKER_EDGE_KERNEL_SIZE_00=4",
                     "MARKER_EDGE_KERNEL_SIGMA_00=1.00000000",
                     "MARKER_EDGE_ANGLE_00=0.00000000",
                     "MARKER_EDGE_THRESHOLD_00=5.00000000",
                     "MARKER_EDGE_POSI_THRES_00=5.00000000",
                     "MARKER_EDGE_NEGA_THRES_00=-5.00000000",
                     "MARKER_EDGE_DIRECTION_00=1",
                     "MARKER_EDGE_SEARCH_TYPE_00=0",
                     "MARKER_ITERATION_00=10",
                     "MARKER_LENGTH_00=20.00000000",
                     "MARKER_LENGTH_VARIATION_00=5.00000000",
                     "MARKER_CIRCLE_THRESHOLD_00=100",
                     "MARKER_CIRCLE_BLOB_MARGIN_00=3",
                     "MARKER_ROI_LEFT_00=-1",
                     "MARKER_ROI_TOP_00=-1",
                     "MARKER_ROI_WIDTH_00=-1",
                     "MARKER_ROI_HEIGHT_00=-1",
                     "FORMULA_RESULT_NAME_00=d",
                     "FORMULA_FORMULATION_00=[%1_L]"}));
}

TEST(RecipeFile, RoundTripKeepsEverythingToEightDecimals)
{
    const TempFolder folder;
    const CRecipeTriangle written = SampleRecipe();
    ASSERT_EQ(written.WriteRecipe(folder.Path("a.rcp")), 1);
    const std::string bytes = ReadBytes(folder.Path("a.rcp"));
    // A huge value is written in full, past any fixed buffer size.
    EXPECT_NE(bytes.find("MARKER_LENGTH_00=" + FormatFixed(1e300, 8) + "\n"), std::string::npos);
    // The value -0.000000004 rounds to zero but keeps its sign in the text.
    EXPECT_NE(bytes.find("MARKER_EDGE_NEGA_THRES_00=-0.00000000\n"), std::string::npos);

    CRecipeTriangle read(folder.Path("a.rcp"));
    ASSERT_EQ(read.GetRecipeModelCount(), 2u);
    ASSERT_EQ(read.GetRecipeMarkerCount(), 2u);
    ASSERT_EQ(read.GetRecipeFormulaCount(), 2u);
    // Record 0 carries the unusual values, record 1 the defaults.
    for (unsigned i = 0; i < 2; ++i) {
        ExpectModelEqual(read.m_RecipeModel[i], written.m_RecipeModel[i]);
        ExpectMarkerEqual(read.m_RecipeMarker[i], written.m_RecipeMarker[i]);
        EXPECT_EQ(read.m_RecipeFormula[i].m_ResultName, written.m_RecipeFormula[i].m_ResultName);
        EXPECT_EQ(read.m_RecipeFormula[i].m_Formulation, written.m_RecipeFormula[i].m_Formulation);
        EXPECT_TRUE(read.m_RecipeFormula[i].m_Items.empty());
    }
    // Checked without Rounded: with all its digits written out, the number must come back exactly,
    // not just close.
    EXPECT_EQ(read.m_RecipeMarker[0].m_Length, 1e300);

    // Values already rounded to eight decimals do not change on a second trip, so saving a recipe
    // that was just read gives the same file. This includes the minus sign of -0.00000000, which
    // has to survive as a negative zero.
    ASSERT_EQ(read.WriteRecipe(folder.Path("b.rcp")), 1);
    EXPECT_EQ(ReadBytes(folder.Path("b.rcp")), bytes);
}

// A key missing from the file does not leave the value of a new record; some fields have another
// default for reading. A change to the record's constructor must therefore not be taken over here
// without thought, as it would change what short files mean.
TEST(RecipeFile, MissingKeysTakeTheFileDefaults)
{
    const TempFolder folder;
    int result = 0;
    // The marker count stands before the model count, and the reader must not depend on the order.
    // The one marker key has index 00, so marker 1 shows the defaults.
    const CRecipeTriangle recipe = ReadText(folder, "MARKER_COUNT=2\nMODEL_COUNT=1\nMARKER_ITERATION_00=7\n", &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(recipe.m_RecipeModel.size(), 1u);
    ASSERT_EQ(recipe.m_RecipeMarker.size(), 2u);
    EXPECT_TRUE(recipe.m_RecipeFormula.empty());
    const CRecipeModel& model = recipe.m_RecipeModel[0];
    EXPECT_EQ(model.m_LevelFirst, 4);  // not the record's 2
    EXPECT_EQ(model.m_TypeBand, 3);
    EXPECT_EQ(model.m_ScoreThres, 0.8);
    EXPECT_EQ(model.m_ScoreStop, 0.95);
    EXPECT_EQ(model.m_Reserved, 1);
    EXPECT_EQ(recipe.m_RecipeMarker[0].m_Iteration, 7);
    const CRecipeMarker& marker = recipe.m_RecipeMarker[1];
    EXPECT_EQ(marker.m_Iteration, 0);          // not the record's 10
    EXPECT_EQ(marker.m_CircleThreshold, 20);   // not the record's 100
    EXPECT_EQ(marker.m_RoiLeft, -1);
    EXPECT_EQ(marker.m_EdgeNegaThres, -5.0);
    EXPECT_EQ(marker.m_Length, 20.0);
}

// Integers drop accents and then convert up to the first character that does not fit; reals keep
// the accent, which ends the number. A key that is present but has no usable number gives 0, and
// only an absent key gives the default.
TEST(RecipeFile, ValuesConvertLikeAtoiAndStrtod)
{
    struct Case {
        std::string line;
        int band;          // MODEL_TYPE_BAND_00
        double threshold;  // MODEL_SCORE_THRES_00
    };
    // Each row sets one of the two keys, so the other column shows its default, 3 or 0.8.
    // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, but the result must stop at INT_MAX.
    // In the last row the first of two equal keys wins.
    const Case cases[] = {
        {"MODEL_TYPE_BAND_00=1`0`24", 1024, 0.8},
        {"MODEL_SCORE_THRES_00=0`5", 3, 0.0},  // reals keep the accent
        {"MODEL_TYPE_BAND_00=", 0, 0.8},       // present but empty: 0, not 3
        {"MODEL_TYPE_BAND_00=abc", 0, 0.8},
        {"MODEL_TYPE_BAND_00=  -7x", -7, 0.8},
        {"MODEL_TYPE_BAND_00=99999999999", INT_MAX, 0.8},
        {"MODEL_TYPE_BAND_00=-99999999999", INT_MIN, 0.8},
        {"MODEL_TYPE_BAND_00=4294967297", INT_MAX, 0.8},
        {std::string("MODEL_TYPE_BAND_00=5\0" "9", 21), 5, 0.8},
        {"MODEL_SCORE_THRES_00=", 3, 0.0},
        {"MODEL_SCORE_THRES_00= 1e3junk", 3, 1000.0},
        {"MODEL_SCORE_THRES_00=0,5", 3, 0.0},
        {"MODEL_TYPE_BAND_00 =5", 3, 0.8},  // the key ends in a blank: no match
        {"MODEL_TYPE_BAND_00=6\nMODEL_TYPE_BAND_00=8", 6, 0.8},
    };
    const TempFolder folder;
    for (const Case& c : cases) {
        const CRecipeTriangle recipe = ReadText(folder, "MODEL_COUNT=1\n" + c.line + "\n");
        // Stops here if there is no model, as the lines below index the first one.
        ASSERT_EQ(recipe.m_RecipeModel.size(), 1u) << c.line;
        EXPECT_EQ(recipe.m_RecipeModel[0].m_TypeBand, c.band) << c.line;
        EXPECT_EQ(recipe.m_RecipeModel[0].m_ScoreThres, c.threshold) << c.line;
    }
    const CRecipeTriangle special = ReadText(folder, "MODEL_COUNT=1\nMODEL_SCORE_THRES_00=nan\nMODEL_SOCRE_STOP_00=-inf\n");
    // NaN is not equal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(special.m_RecipeModel[0].m_ScoreThres));
    EXPECT_EQ(special.m_RecipeModel[0].m_ScoreStop, -INFINITY);
}

// A count may go up to 100000. A negative one is taken as 0, but one above the limit fails the
// whole read instead of being cut down.
TEST(RecipeFile, CountsAreBounded)
{
    struct Case {
        std::string text;
        int result;
        std::size_t models;
    };
    // In "1`0" a count stops at the accent and gives 1, where other integers would give 10. A
    // marker or formula count over the limit also discards the valid model count of 1, so no
    // half-read recipe remains. Text without any key is still a valid, empty recipe.
    const Case cases[] = {
        {"MODEL_COUNT=-5\n", 1, 0},
        {"MODEL_COUNT=1`0\n", 1, 1},  // counts keep the accent
        {"MODEL_COUNT=1\nMODEL_COUNT=2\n", 1, 1},
        {"MODEL_COUNT=100000\n", 1, 100000},
        {"MODEL_COUNT=100001\n", 0, 0},
        {"MODEL_COUNT=1\nMARKER_COUNT=99999999999\n", 0, 0},
        {"MODEL_COUNT=1\nFORMULA_COUNT=100001\n", 0, 0},
        {"no keys at all\n", 1, 0},
        {"", 1, 0},
        {"MODEL_COUNT=1", 1, 1},
        {"MODEL_COUNT=1\r\nMODEL_TYPE_BAND_00=2\r\n", 1, 1},
    };
    const TempFolder folder;
    for (const Case& c : cases) {
        // -1 is neither result of a read, so a value that was never set fails the comparison.
        int result = -1;
        const CRecipeTriangle recipe = ReadText(folder, c.text, &result);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(recipe.m_RecipeModel.size(), c.models) << c.text;
        if (c.result == 0) {
            EXPECT_TRUE(recipe.m_RecipeMarker.empty() && recipe.m_RecipeFormula.empty()) << c.text;
        }
    }
    // The table checks only the count for Windows line ends; here the value must be right too.
    EXPECT_EQ(ReadText(folder, "MODEL_COUNT=1\r\nMODEL_TYPE_BAND_00=2\r\n").m_RecipeModel[0].m_TypeBand, 2);
}

TEST(RecipeFile, UnreadablePathsGiveAnEmptyRecipe)
{
    const TempFolder folder;
    std::filesystem::create_directory(folder.Path("dir"));
    for (const std::string& path : {folder.Path("missing.rcp"), folder.Path("dir"), std::string()}) {
        // The recipe holds records before the read, and a failed read must remove them, not keep
        // them.
        CRecipeTriangle recipe = SampleRecipe();
        EXPECT_EQ(recipe.ReadRecipe(path), 0) << path;
        EXPECT_EQ(recipe.GetRecipeModelCount() + recipe.GetRecipeMarkerCount() + recipe.GetRecipeFormulaCount(), 0u);
        // The constructor has no result to return, so an unreadable path shows only as an empty
        // recipe.
        const CRecipeTriangle constructed(path);
        EXPECT_EQ(constructed.GetRecipeModelCount(), 0u);
    }
}

// Indices are padded to at least two digits, not cut to two: 5 gives 05 and 100 gives 100. If 100
// were shortened to 00, it would collide with the first record.
TEST(RecipeFile, KeysPastNinetyNineUseAllDigits)
{
    const TempFolder folder;
    CRecipeTriangle recipe;
    // 101 formulas, because the last index has to be 100.
    for (int i = 0; i < 101; ++i) {
        CRecipeFormula formula;
        formula.m_ResultName = std::to_string(i);
        formula.m_ResultName.insert(0, 1, 'f');
        recipe.AddRecipeFormula(formula);
    }
    ASSERT_EQ(recipe.WriteRecipe(folder.Path("f.rcp")), 1);
    const std::string bytes = ReadBytes(folder.Path("f.rcp"));
    // The line ends on both sides make the search match a whole line, not a part of a longer one.
    EXPECT_NE(bytes.find("\nFORMULA_RESULT_NAME_05=f5\n"), std::string::npos);
    EXPECT_NE(bytes.find("\nFORMULA_RESULT_NAME_100=f100\n"), std::string::npos);
    const CRecipeTriangle read(folder.Path("f.rcp"));
    ASSERT_EQ(read.GetRecipeFormulaCount(), 101u);
    EXPECT_EQ(read.m_RecipeFormula[100].m_ResultName, "f100");
}

TEST(RecipeFile, FailedWritesLeaveTheOldFile)
{
    const TempFolder folder;
    const std::string path = folder.Path("old.rcp");
    WriteBytes(path, "MODEL_COUNT=0\nold\n");
    std::filesystem::create_directory(folder.Path("dir"));
    // Taken after the old file and the folder "dir" exist, so it is the state every failed write
    // below must leave.
    const auto before = Snapshot(folder.Path());

    for (const char* text : {"a\nb", "a\rb", "a\0b"}) {
        for (int field = 0; field < 2; ++field) {
            // Only formula 1 is spoiled, and formulas come last in the file. Everything before it
            // is valid, so a writer that found the bad text while already overwriting the old file
            // would be caught.
            CRecipeTriangle recipe = SampleRecipe();
            std::string& target = field == 0 ? recipe.m_RecipeFormula[1].m_ResultName
                                             : recipe.m_RecipeFormula[1].m_Formulation;
            // The length 3 is needed for "a\0b", which would otherwise be cut at the zero byte to
            // a valid "a".
            target.assign(text, 3);
            EXPECT_EQ(recipe.WriteRecipe(path), 0);
            EXPECT_EQ(Snapshot(folder.Path()), before);
        }
    }
    const CRecipeTriangle recipe = SampleRecipe();
    // The recipe itself is valid here; the targets are at fault: a folder that does not exist, a
    // path that is a folder, and an empty path.
    EXPECT_EQ(recipe.WriteRecipe(folder.Path("missing/x.rcp")), 0);
    EXPECT_EQ(recipe.WriteRecipe(folder.Path("dir")), 0);
    EXPECT_EQ(recipe.WriteRecipe(""), 0);
    CRecipeTriangle tooMany;
    tooMany.m_RecipeFormula.resize(100001);  // could not be read back
    EXPECT_EQ(tooMany.WriteRecipe(path), 0);
    EXPECT_EQ(Snapshot(folder.Path()), before);
}
