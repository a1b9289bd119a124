#include "edgetriangle/engine/ModelCache.h"

#include <cstring>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/toolbox/Pyramid.h"

namespace edgetriangle::engine {

namespace {

bool SamePixels(const CQelImageData& a, const CQelImageData& b) noexcept
{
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
    if (level < 2 || level > 4) return 0;
    return kReduce[level - 2](image, reduced);
}

void ModelCache::Validate(const CQelImageData& model)
{
    if (m_Valid && SamePixels(m_Model, model)) return;
    Clear();
    if (!m_Model.CopyImageFrom(&model)) {
        if (model.GetImageExist()) throw std::bad_alloc();
        return;
    }
    m_Valid = true;
}

void ModelCache::Clear() noexcept
{
    m_Valid = false;
    m_Model.ReleaseImage();
    m_Levels.clear();
}

ModelCache::Level* ModelCache::Template(int band, int level)
{
    if (!m_Valid || level < 1 || level > 4) return nullptr;
    for (const std::unique_ptr<Level>& kept : m_Levels)
        if (kept->band == band && kept->level == level) return kept.get();
    auto made = std::make_unique<Level>();
    made->band = band;
    made->level = level;
    if (level == 1) {
        if (!m_Model.GetBandImage(band, &made->image)) return nullptr;
    } else {
        Level* full = Template(band, 1);
        if (full == nullptr || ReduceToLevel(level, &full->image, &made->image) != 1) return nullptr;
    }
    m_Levels.push_back(std::move(made));
    return m_Levels.back().get();
}

}  // namespace edgetriangle::engine

CEdgeTriangle::CacheSlot::CacheSlot() noexcept = default;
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
