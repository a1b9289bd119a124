#pragma once

// Real photographs that Debian ships with scikit-image's data (the set-up
// script installs them), read by path as a host would read its images.
#include <string>

#include "edgetriangle/imagelib/QelImageData.h"

#ifndef EDGETRIANGLE_PHOTOGRAPHS_DIR
#define EDGETRIANGLE_PHOTOGRAPHS_DIR "/usr/lib/python3/dist-packages/skimage/data"
#endif

namespace edgetriangle::test_support {

inline std::string PhotographPath(const std::string& name)
{
    return std::string(EDGETRIANGLE_PHOTOGRAPHS_DIR) + "/" + name + ".png";
}

// The photograph as one 8-bit grey band (the luminance of a colour one);
// false when it cannot be read.
inline bool LoadPhotograph(const std::string& name, CQelImageData& grey)
{
    CQelImageData image;
    if (image.LoadImageA(PhotographPath(name)) != 1) return false;
    return image.GetBandImage(3, &grey) == 1;
}

}  // namespace edgetriangle::test_support
