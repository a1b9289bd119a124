#pragma once

#include <array>
#include <string>

#include <edgetriangle/calibration/CalibrationExport.h>

// A camera and the measurement plane it looks at, in OpenCV's conventions:
// pixel (u, v) with (0, 0) the centre of the top-left pixel, normalised
// coordinates x = (u - cx) / fx, distortion [k1, k2, p1, p2, k3], and the
// plane's pose (R, t) taking plane points (X, Y, 0) into the camera frame.
// Plane coordinates are in the unit of the target's pitch (`m_Unit`).
//
// Every call returns 1 on success and 0 on failure with the reason in words;
// a failed call leaves its outputs untouched. Nothing throws.
class EDGETRIANGLE_CALIBRATION_API CCalibration {
public:
    int m_ImageWidth = 0;
    int m_ImageHeight = 0;
    std::array<double, 9> m_CameraMatrix{};     // rows
    std::array<double, 5> m_Distortion{};       // k1, k2, p1, p2, k3
    std::array<double, 9> m_PlaneRotation{};    // rows
    std::array<double, 3> m_PlaneTranslation{}; // in m_Unit
    double m_RmsPx = 0;
    int m_Views = 0;
    std::string m_Pattern;
    std::string m_Unit = "mm";

    // The JSON file. Load refuses a missing or malformed file and numbers
    // that cannot describe a camera (a non-positive focal length, a rotation
    // that is not one, anything not finite); the object is unchanged then.
    int Load(const std::string& path, std::string& problem);
    // The same from the file's text (a calibration shipped by value).
    int Read(const std::string& text, std::string& problem);
    // The file's text, as Save writes it.
    std::string Text() const;
    // Written whole to a temporary file beside `path`, then renamed.
    int Save(const std::string& path, std::string& problem) const;
    // The same checks as Load, on the numbers held now.
    int Check(std::string& problem) const;

    // The image point undistorted and its ray intersected with the plane.
    // Fails where the lens model does not invert (beyond the fold of a
    // strong distortion), where the ray runs parallel to the plane, or where
    // the plane lies behind the camera.
    int ImageToPlane(double u, double v, double& x, double& y, std::string& reason) const;
    // The plane point projected through the lens; fails behind the camera.
    int PlaneToImage(double x, double y, double& u, double& v, std::string& reason) const;
    // Plane length of one pixel at (u, v): the mean of the plane distances
    // that a step of one pixel along u and along v makes.
    int UnitsPerPixel(double u, double v, double& units, std::string& reason) const;
};
