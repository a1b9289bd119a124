#pragma once

#include <string>
#include <vector>

namespace edgetriangle::tool {

struct TeachOptions {
    std::string model;
    std::string recipe;                // may not exist yet: a new recipe is saved there
    std::vector<std::string> sources;  // images or folders of images
    std::string host = "127.0.0.1";
    int port = 0;                      // 0: any free port
    std::string calibration;           // a calibration file: inspections add plane values
};

// Serves the teach page until interrupted. Exit code: 0 stopped, 2 bad
// usage or unreadable input.
int RunTeach(const TeachOptions& options);

}  // namespace edgetriangle::tool
