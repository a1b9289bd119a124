#pragma once

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/Rect.h"

class CQelImageData;

// Template matching on 8-bit one-channel images.
class EDGETRIANGLE_API CQelImageProcess {
public:
    // Method 5: zero-mean normalised cross-correlation, score in [-1, 1]; a
    // patch or template without variance scores 0. x, y receive the
    // template's top-left corner at the best match (first in raster order
    // among equal scores), relative to the window's left and top as passed.
    // The window is clipped to the image. Returns 1, or 0 with the window
    // and every output untouched: other methods, images that are not 8-bit
    // one-channel, a template that does not fit inside the (clipped) window,
    // a position relative to the window that an int cannot hold, or memory
    // running out.
    static int ImageMatching(CQelImageData* search, CQelImageData* templ, int& x, int& y,
                             double& score, int method);
    static int ImageMatching(CQelImageData* search, CQelImageData* templ, CRect& window, int& x,
                             int& y, double& score, int method);
    // The same integer position as doubles; the last argument has no effect.
    static int ImageMatching(CQelImageData* search, CQelImageData* templ, double& x, double& y,
                             double& score, int method, int unused);
    static int ImageMatching(CQelImageData* search, CQelImageData* templ, CRect& window,
                             double& x, double& y, double& score, int method, int unused);
};
