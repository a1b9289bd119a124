// Hostile calibration files and pattern strings: read, checked, and when
// they read, every mapping on points taken from the input stays defined.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <edgetriangle/calibration/Calibration.h>
#include <edgetriangle/calibration/CameraCalibration.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCalibrationPattern pattern;
    std::string problem;
    pattern.Parse(text, problem);

    CCalibration calibration;
    if (!calibration.Read(text, problem)) return 0;
    double numbers[4] = {0.5 * calibration.m_ImageWidth, 0.5 * calibration.m_ImageHeight, 0, 0};
    if (size >= sizeof numbers) std::memcpy(numbers, data + size - sizeof numbers, sizeof numbers);
    double x, y, u, v, units;
    std::string reason;
    for (double du : {0.0, 1.0, -1000.0, 1e9})
        if (calibration.ImageToPlane(numbers[0] + du, numbers[1], x, y, reason))
            calibration.PlaneToImage(x, y, u, v, reason);
    calibration.PlaneToImage(numbers[2], numbers[3], u, v, reason);
    calibration.UnitsPerPixel(numbers[0], numbers[1], units, reason);
    CCalibration again;
    again.Read(calibration.Text(), problem);
    return 0;
}
