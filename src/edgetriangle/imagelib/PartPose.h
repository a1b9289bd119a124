#pragma once

#include <cstdint>

#include "edgetriangle/imagelib/CubicWeights.h"

class CQelImageData;

namespace edgetriangle::imagelib {

// A turn and a shift from a part's frame (the model image) to the source:
// the part's pixel (u, v) lies in the source at
// (x0 + xu * u + xv * v, y0 + yu * u + yv * v).
struct PartMap {
    double x0 = 0.0, y0 = 0.0;
    double xu = 1.0, xv = 0.0;
    double yu = 0.0, yv = 1.0;
};

// The map of a part w x h whose centre (w / 2, h / 2) lies at (cx, cy),
// turned by `radians` counter-clockwise on the screen (y down).
PartMap PoseMap(double cx, double cy, double radians, double width, double height) noexcept;

// True when the map is a whole-pixel shift: the part is then a plain copy.
bool IsWholeShift(const PartMap& map) noexcept;

// The part w x h cut from an 8-bit source (every channel) through the map,
// each sample rounded and saturated; samples whose taps leave the source
// repeat its border. false, part untouched, for a source of the wrong kind
// or a size it cannot create. Throws std::bad_alloc.
bool ResamplePart(const CQelImageData& source, const PartMap& map, int width, int height,
                  CQelImageData& part);

// True when the part's whole rectangle, corners included, maps inside the
// source with the cubic taps' margin (1 before, 2 after).
bool PartInside(const PartMap& map, int width, int height, int sourceWidth, int sourceHeight) noexcept;

// The zero-mean normalised cross-correlation of the model (8-bit, one
// channel) and the source resampled at the model's pixels through the map,
// every `step`-th pixel in each direction. false when the part is not
// inside the source (PartInside) or the images are of the wrong kind; a
// flat model or patch scores 0.
bool PartScore(const CQelImageData& source, const CQelImageData& model, const PartMap& map, int step,
               double& score) noexcept;

}  // namespace edgetriangle::imagelib
