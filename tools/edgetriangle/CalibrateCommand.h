#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace edgetriangle::tool {

struct CalibrateOptions {
    std::string pattern;  // chessboard:COLSxROWS:PITCH or circles:COLSxROWS:PITCH
    std::string output;   // the calibration file
    int plane = 1;        // which image (from 1) lies on the measurement plane
    std::string plot;     // PNG of the residual vectors, optional
    std::vector<std::string> images;
};

// Exit code 0 written, 2 bad input (one line on stderr, nothing written).
int RunCalibrate(const CalibrateOptions& options, std::ostream& out);

}  // namespace edgetriangle::tool
