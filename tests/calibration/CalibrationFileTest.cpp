#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <edgetriangle/calibration/Calibration.h>

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    const char* tmp = std::getenv("EDGETRIANGLE_TEST_TMP");
    const fs::path folder = fs::path(tmp ? tmp : "/tmp") / "calibration_file";
    fs::create_directories(folder);
    return folder;
}

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

CCalibration Sample()
{
    CCalibration c;
    c.m_ImageWidth = 1280;
    c.m_ImageHeight = 960;
    c.m_CameraMatrix = {1500.123456789012, 0, 646.3, 0, 1499.9, 474.8, 0, 0, 1};
    c.m_Distortion = {-0.25, 0.07, 0.0008, -0.0006, 1e-17};
    const double a = 0.3, ca = std::cos(a), sa = std::sin(a);
    c.m_PlaneRotation = {1, 0, 0, 0, ca, -sa, 0, sa, ca};
    c.m_PlaneTranslation = {-20.5, -12.25, 110.0000001};
    c.m_RmsPx = 0.0216;
    c.m_Views = 15;
    c.m_Pattern = "chessboard:9x6:5";
    return c;
}

const std::string kGood = R"({"image_width": 640, "image_height": 480,
  "camera_matrix": [[500, 0, 320], [0, 500, 240], [0, 0, 1]], "distortion": [0, 0, 0, 0, 0],
  "plane_rotation": [[1, 0, 0], [0, 1, 0], [0, 0, 1]], "plane_translation": [0, 0, 100],
  "rms_px": 0.1, "views": 1, "pattern": "chessboard:9x6:5", "unit": "mm"})";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(CalibrationFile, SavedNumbersLoadBackExactly)
{
    const fs::path path = Folder() / "saved.json";
    std::string problem;
    ASSERT_EQ(Sample().Save(path.string(), problem), 1) << problem;
    CCalibration loaded;
    ASSERT_EQ(loaded.Load(path.string(), problem), 1) << problem;
    const CCalibration s = Sample();
    EXPECT_EQ(loaded.m_ImageWidth, s.m_ImageWidth);
    EXPECT_EQ(loaded.m_ImageHeight, s.m_ImageHeight);
    EXPECT_EQ(loaded.m_CameraMatrix, s.m_CameraMatrix);
    EXPECT_EQ(loaded.m_Distortion, s.m_Distortion);
    EXPECT_EQ(loaded.m_PlaneRotation, s.m_PlaneRotation);
    EXPECT_EQ(loaded.m_PlaneTranslation, s.m_PlaneTranslation);
    EXPECT_EQ(loaded.m_RmsPx, s.m_RmsPx);
    EXPECT_EQ(loaded.m_Views, s.m_Views);
    EXPECT_EQ(loaded.m_Pattern, s.m_Pattern);
    EXPECT_EQ(loaded.m_Unit, "mm");
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST(CalibrationFile, RefusesWhatCannotDescribeACameraAndKeepsItsNumbers)
{
    struct Case {
        const char* name;
        std::string text;  // empty: no file at all
        const char* problem;
    } cases[] = {
        {"missing file", "", "no such file"},
        {"not JSON", "image_width = 640", "not a JSON object"},
        {"an array", "[1, 2]", "not a JSON object"},
        {"no camera matrix", Replace(kGood, "\"camera_matrix\"", "\"camera\""), "no \"camera_matrix\""},
        {"camera matrix short", Replace(kGood, "[0, 0, 1]], \"distortion\"", "[0, 0]], \"distortion\""),
         "\"camera_matrix\" is not 9 numbers"},
        {"a text among the numbers", Replace(kGood, "[0, 0, 0, 0, 0]", "[0, 0, \"k\", 0, 0]"),
         "\"distortion\" is not 5 numbers"},
        {"negative focal length", Replace(kGood, "[[500, 0, 320]", "[[-500, 0, 320]"), "positive focal lengths"},
        {"not a rotation", Replace(kGood, "[[1, 0, 0], [0, 1, 0]", "[[2, 0, 0], [0, 1, 0]"), "not a rotation matrix"},
        {"a reflection", Replace(kGood, "[0, 0, 1]], \"plane_translation\"", "[0, 0, -1]], \"plane_translation\""),
         "reflection"},
        {"plane through the camera", Replace(kGood, "[0, 0, 100]", "[5, 5, 0]"), "passes through the camera"},
        {"no image size", Replace(kGood, "\"image_width\": 640,", ""), "\"image_width\" is missing"},
        {"zero image size", Replace(kGood, "\"image_width\": 640", "\"image_width\": 0"), "image size"},
        {"fractional views", Replace(kGood, "\"views\": 1", "\"views\": 1.5"), "\"views\" is missing or not an integer"},
        {"no unit", Replace(kGood, ", \"unit\": \"mm\"", ""), "\"unit\" is missing"},
        {"huge number", Replace(kGood, "\"rms_px\": 0.1", "\"rms_px\": 1e999"), "not a JSON object"},
    };
    const CCalibration before = Sample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Folder() / "bad.json";
        fs::remove(path);
        if (!c.text.empty()) Write(path, c.text);
        CCalibration loaded = before;
        std::string problem;
        EXPECT_EQ(loaded.Load(path.string(), problem), 0);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(loaded.m_CameraMatrix, before.m_CameraMatrix);
        EXPECT_EQ(loaded.m_ImageWidth, before.m_ImageWidth);
    }
    const fs::path good = Folder() / "good.json";
    Write(good, kGood);
    CCalibration loaded;
    std::string problem;
    EXPECT_EQ(loaded.Load(good.string(), problem), 1) << problem;
    EXPECT_EQ(loaded.m_ImageWidth, 640);
}

TEST(CalibrationFile, SaveRefusesInvalidNumbersAndLeavesTheOldFile)
{
    const fs::path path = Folder() / "kept.json";
    Write(path, kGood);
    CCalibration bad = Sample();
    bad.m_CameraMatrix[0] = 0;
    std::string problem;
    EXPECT_EQ(bad.Save(path.string(), problem), 0);
    CCalibration loaded;
    EXPECT_EQ(loaded.Load(path.string(), problem), 1) << problem;
    EXPECT_EQ(loaded.m_ImageWidth, 640);
    EXPECT_EQ(Sample().Save((Folder() / "no-such-folder" / "x.json").string(), problem), 0);
    EXPECT_EQ(problem, "cannot be written");
}

TEST(CalibrationFile, SaveFollowsNoLinkPlantedBesideTheTarget)
{
    // A link at the name a writer could guess for its temporary file must
    // not carry the calibration into the file it points to.
    const fs::path path = Folder() / "guarded.json", victim = Folder() / "victim.txt";
    const fs::path planted = Folder() / ("guarded.json.tmp-" + std::to_string(getpid()));
    fs::remove(path);
    fs::remove(planted);
    Write(victim, "keep me");
    fs::create_symlink(victim, planted);
    std::string problem;
    ASSERT_EQ(Sample().Save(path.string(), problem), 1) << problem;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    CCalibration loaded;
    EXPECT_EQ(loaded.Load(path.string(), problem), 1) << problem;
    fs::remove(planted);
}

}  // namespace
