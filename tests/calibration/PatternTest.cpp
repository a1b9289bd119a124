#include <gtest/gtest.h>

#include <string>

#include <edgetriangle/calibration/CameraCalibration.h>

namespace {

TEST(CalibrationPattern, ReadsKindSizeAndPitch)
{
    struct Case {
        const char* text;
        int kind, columns, rows;
        double pitch;
    } cases[] = {
        {"chessboard:9x6:5", CCalibrationPattern::Chessboard, 9, 6, 5.0},
        {"circles:7x5:2.5", CCalibrationPattern::Circles, 7, 5, 2.5},
        {"circles:2x2:1e-1", CCalibrationPattern::Circles, 2, 2, 0.1},
        {"chessboard:200x3:0.25", CCalibrationPattern::Chessboard, 200, 3, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCalibrationPattern pattern;
        std::string problem;
        ASSERT_EQ(pattern.Parse(c.text, problem), 1) << problem;
        EXPECT_EQ(pattern.m_Kind, c.kind);
        EXPECT_EQ(pattern.m_Columns, c.columns);
        EXPECT_EQ(pattern.m_Rows, c.rows);
        EXPECT_DOUBLE_EQ(pattern.m_Pitch, c.pitch);
        EXPECT_EQ(pattern.m_Text, c.text);
    }
}

TEST(CalibrationPattern, RefusesWhatDoesNotParseAndSaysWhy)
{
    struct Case {
        const char* text;
        const char* problem;
    } cases[] = {
        {"", "not KIND:COLSxROWS:PITCH"},
        {"chessboard:9x6", "not KIND:COLSxROWS:PITCH"},
        {"checkers:9x6:5", "not chessboard or circles"},
        {"chessboard:9by6:5", "not COLSxROWS"},
        {"chessboard:x6:5", "not COLSxROWS"},
        {"chessboard:9x-6:5", "not COLSxROWS"},
        {"chessboard:99999999999x6:5", "not COLSxROWS"},
        {"chessboard:2x6:5", "3 to 200"},
        {"circles:1x6:5", "2 to 200"},
        {"circles:201x6:5", "2 to 200"},
        {"chessboard:9x6:0", "not a positive number"},
        {"chessboard:9x6:-5", "not a positive number"},
        {"chessboard:9x6:5mm", "not a positive number"},
        {"chessboard:9x6:1e999", "not a positive number"},
        {"chessboard:9x6:", "not a positive number"},
        {"chessboard:9x6:5:1", "not a positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCalibrationPattern pattern;
        pattern.m_Columns = 4;
        std::string problem;
        EXPECT_EQ(pattern.Parse(c.text, problem), 0);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(pattern.m_Columns, 4);
    }
}

}  // namespace
