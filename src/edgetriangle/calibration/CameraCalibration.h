#pragma once

#include <string>
#include <vector>

#include <edgetriangle/calibration/Calibration.h>
#include <edgetriangle/calibration/CalibrationExport.h>

// The target: COLSxROWS inner corners of a chessboard, or a symmetric grid
// of COLSxROWS circles, PITCH apart (in the unit of the plane coordinates).
struct EDGETRIANGLE_CALIBRATION_API CCalibrationPattern {
    enum Kind { Chessboard = 0, Circles = 1 };
    int m_Kind = Chessboard;
    int m_Columns = 0;
    int m_Rows = 0;
    double m_Pitch = 0;
    std::string m_Text;  // as given

    // "chessboard:9x6:5" or "circles:7x5:10"; 2 to 200 columns and rows
    // (3 or more for a chessboard), a positive finite pitch. 0 with the
    // problem on anything else.
    int Parse(const std::string& text, std::string& problem);
};

struct CCalibrationPoint {
    double x = 0, y = 0;
};

// An 8-bit grey image the caller owns; rows `m_Stride` bytes apart.
struct CCalibrationImage {
    const unsigned char* m_Pixels = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_Stride = 0;
};

// The target's points in the image, sub-pixel, in the order of the pattern
// (row by row, the first row first). 1 found, 0 with the problem.
EDGETRIANGLE_CALIBRATION_API int FindCalibrationTarget(const CCalibrationImage& image,
                                                       const CCalibrationPattern& pattern,
                                                       std::vector<CCalibrationPoint>& points, std::string& problem);

struct CCalibrationParameter {
    std::string m_Name;
    double m_Value = 0;
    double m_StdDev = 0;  // 0 for a parameter held fixed
    bool m_Fixed = false;
};

struct CCalibrationViewResult {
    std::vector<CCalibrationPoint> m_Points;    // found
    std::vector<CCalibrationPoint> m_Residual;  // found minus reprojected, pixels
    double m_RmsPx = 0;
};

struct CCalibrationReport {
    std::vector<CCalibrationViewResult> m_Views;
    double m_RmsPx = 0;
    // One view: a homography with one radial term (principal point at the
    // centre, square pixels, no tangential part), valid on that plane only.
    bool m_PlaneOnly = false;
    std::vector<CCalibrationParameter> m_Parameters;
};

// Estimates the camera over all views and the pose of view `planeView`
// (from 0) as the measurement plane. Every view must hold the whole target.
// One view makes a plane-only calibration. 0 with the problem when the views
// do not constrain the model (too few, or all alike), or the fit fails.
EDGETRIANGLE_CALIBRATION_API int CalibrateCamera(const std::vector<std::vector<CCalibrationPoint>>& views,
                                                 int imageWidth, int imageHeight, const CCalibrationPattern& pattern,
                                                 int planeView, CCalibration& calibration,
                                                 CCalibrationReport& report, std::string& problem);
