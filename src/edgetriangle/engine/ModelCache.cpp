#include "edgetriangle/engine/ModelCache.h"

#include <cstring>
#include <memory>
#include <new>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/toolbox/Pyramid.h"

namespace edgetriangle::engine {

namespace {

bool SamePixels(const CQelImageData& a, const CQelImageData& b) noexcept
{
    // Shape is compared as well as bytes: 4 by 2 and 2 by 4 images can hold identical buffers.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetDepth() != b.GetDepth() ||
        a.GetChannels() != b.GetChannels() || a.GetImageSize() != b.GetImageSize())
        return false;
    return a.GetImageSize() == 0 || std::memcmp(a.GetImageBuffer(), b.GetImageBuffer(), a.GetImageSize()) == 0;
}

}  // namespace

int ReduceToLevel(int level, const CQelImageData* image, CQelImageData* reduced)
{
    using Reduce = int (*)(const CQelImageData*, CQelImageData*);
    static constexpr Reduce kReduce[] = {toolbox::ResizeHalf, toolbox::ResizeQuarter, toolbox::ResizeOneEighth};
    // Level 2 takes index 0; level 1 needs no reduction and is refused.
    if (level < 2 || level > 4) return 0;
    return kReduce[level - 2](image, reduced);
}

void ModelCache::Validate(const CQelImageData& model)
{
    if (m_Valid && SamePixels(m_Model, model)) return;
    // Forgetting first means a failed copy leaves m_Valid false, and Template then returns null.
    Forget();
    if (!m_Model.CopyImageFrom(&model)) {
        if (model.GetImageExist()) throw std::bad_alloc();
        return;
    }
    m_Valid = true;
}

void ModelCache::Forget() noexcept
{
    m_Valid = false;
    m_Turned.Forget();
    for (const std::unique_ptr<Level>& kept : m_Levels) {
        kept->ready = false;
        kept->match.Forget();
    }
}

ModelCache::Level* ModelCache::Template(int band, int level)
{
    if (!m_Valid || level < 1 || level > 4) return nullptr;
    Level* entry = nullptr;
    for (const std::unique_ptr<Level>& kept : m_Levels)
        if (kept->band == band && kept->level == level) entry = kept.get();
    if (entry != nullptr && entry->ready) return entry;
    // Reductions start from the full band, not from the level above. The vector holds pointers, so
    // entry stays valid when this call adds one.
    Level* full = level > 1 ? Template(band, 1) : nullptr;
    if (level > 1 && full == nullptr) return nullptr;
    if (entry == nullptr) {
        // Bands 0 to 3 at four levels: at most sixteen entries.
        if (band < 0 || band > 3) return nullptr;
        m_Levels.push_back(std::make_unique<Level>());
        entry = m_Levels.back().get();
        entry->band = band;
        entry->level = level;
    }
    const int made = level == 1 ? m_Model.GetBandImage(band, &entry->image)
                                : ReduceToLevel(level, &full->image, &entry->image);
    // The entry stays with ready false, so the next call tries again in the same place.
    if (made != 1) return nullptr;
    entry->ready = true;
    return entry;
}

namespace {

// The kept image of that size, else the next one in turn.
template <std::size_t N>
CQelImageData& KeptOfSize(CQelImageData (&kept)[N], std::size_t& next, int width, int height) noexcept
{
    for (CQelImageData& image : kept)
        if (image.GetImageExist() && image.GetWidth() == width && image.GetHeight() == height) return image;
    CQelImageData& replaced = kept[next];
    next = (next + 1) % N;
    return replaced;
}

}  // namespace

CQelImageData& ModelCache::Window(int width, int height) noexcept
{
    return KeptOfSize(m_Windows, m_NextWindow, width, height);
}

CQelImageData& ModelCache::Gradient(int width, int height) noexcept
{
    return KeptOfSize(m_Gradients, m_NextGradient, width, height);
}

}  // namespace edgetriangle::engine

CEdgeTriangle::CacheSlot::CacheSlot() noexcept = default;
// A copied slot starts empty and fills its own cache on demand; assignment drops the target's
// cache.
CEdgeTriangle::CacheSlot::CacheSlot(const CacheSlot&) noexcept {}
CEdgeTriangle::CacheSlot& CEdgeTriangle::CacheSlot::operator=(const CacheSlot& other) noexcept
{
    if (this != &other) m_Cache.reset();
    return *this;
}
CEdgeTriangle::CacheSlot::~CacheSlot() = default;

edgetriangle::engine::ModelCache& CEdgeTriangle::CacheSlot::Get()
{
    if (!m_Cache) m_Cache = std::make_unique<edgetriangle::engine::ModelCache>();
    return *m_Cache;
}
