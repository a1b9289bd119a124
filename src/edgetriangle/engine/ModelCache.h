#pragma once

#include <memory>
#include <vector>

#include "edgetriangle/edge/CircleMeasurement.h"
#include "edgetriangle/imagelib/MatchingNcc.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/engine/TurnedModels.h"

namespace edgetriangle::engine {

// What model location derives from the model image alone, kept between
// calls: the model's band images reduced to every pyramid level searched,
// each with its match cache (statistics, spectra per transform frame), and
// the scratch images of the source side.
//
// It is keyed by the model's pixels themselves: every call compares the
// model it is given with a copy kept here, so a change by any route (a new
// model image, LoadImageA, SetPixelValue, a host writing through
// GetImageBuffer, another model object) empties the cache before anything
// is used. Recipe fields pick their level by band and level; source sizes
// pick their spectra by frame. Nothing stale can be used.
class ModelCache {
public:
    struct Level {
        int band = 0;
        int level = 0;
        bool ready = false;  // image and match cache belong to the kept model
        CQelImageData image;
        imagelib::MatchCache match;
    };

    // Forgets everything kept unless it was made from exactly these pixels
    // (the memory stays for the new model). Throws std::bad_alloc, leaving
    // nothing usable.
    void Validate(const CQelImageData& model);
    void Forget() noexcept;

    // The model's band at pyramid level 1 to 4 (reduced by 2^(level - 1)),
    // made on first use; null when the band cannot be taken or the
    // reduction fails. Throws std::bad_alloc.
    Level* Template(int band, int level);

    // Scratch for the source's band and its reductions (levels 2 to 4).
    CQelImageData& SourceBand() noexcept { return m_SourceBand; }
    CQelImageData& ReducedSource(int level) noexcept { return m_ReducedSource[level - 2]; }
    // Scratch for the found part, which the markers measure.
    CQelImageData& Part() noexcept { return m_Part; }
    // Scratch for one marker's window of width x height: a kept window of
    // that size when there is one, so each of a recipe's markers finds its
    // storage from the last part. At most kWindowsKept are kept.
    CQelImageData& Window(int width, int height) noexcept;
    // Scratch for a line marker's Sobel response of width x height, kept
    // like the windows.
    CQelImageData& Gradient(int width, int height) noexcept;
    // Scratch of the circle and ellipse markers' contour chain.
    edge::CContourScratch& Contour() noexcept { return m_Contour; }
    // The turned model squares of the search over angle.
    TurnedModels& Turned() noexcept { return m_Turned; }

private:
    bool m_Valid = false;
    CQelImageData m_Model;
    std::vector<std::unique_ptr<Level>> m_Levels;
    CQelImageData m_SourceBand;
    CQelImageData m_ReducedSource[3];
    CQelImageData m_Part;
    static constexpr std::size_t kWindowsKept = 16;
    CQelImageData m_Windows[kWindowsKept];
    std::size_t m_NextWindow = 0;  // the one replaced when no size matches
    CQelImageData m_Gradients[kWindowsKept];
    std::size_t m_NextGradient = 0;
    edge::CContourScratch m_Contour;
    TurnedModels m_Turned;
};

// Reduces an image to pyramid level 2 to 4 (by 2, 4, 8); 0 on failure.
int ReduceToLevel(int level, const CQelImageData* image, CQelImageData* reduced);

}  // namespace edgetriangle::engine
