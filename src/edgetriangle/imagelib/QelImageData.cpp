/*
 * Implements an image that owns its pixels in one byte vector, with rows padded to 4 bytes. An
 * empty vector is what marks an empty image, and the size, stride, depth and channel fields change
 * together with it. CreateImage validates a geometry and provides zeroed storage; the cutting
 * functions build their result through it, either directly in the output or in a separate image
 * that is moved over at the end. File input and output are delegated to LoadImageFile and
 * SaveImageFile.
 */
#include "edgetriangle/imagelib/QelImageData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "edgetriangle/imagelib/ImageFile.h"

namespace {

// How many columns a band window may reach past the right edge of the image.
constexpr int kMaxWindowOverhang = 4;

// Any depth other than QEL_DEPTH_16S counts as one byte, so callers must check the depth
// themselves, as CreateImage does.
int BytesPerSample(int depth) noexcept { return depth == QEL_DEPTH_16S ? 2 : 1; }

// Bytes of a valid image of that size: stride times height.
std::size_t SizeFor(int width, int height, int depth, int channels) noexcept
{
    // Must stay the same formula as in CreateImage: the cutting functions use it to predict that
    // CreateImage will reuse the output's storage.
    const std::int64_t rowBytes = std::int64_t{width} * channels * BytesPerSample(depth);
    return static_cast<std::size_t>((rowBytes + 3) / 4 * 4) * static_cast<std::size_t>(height);
}

std::int16_t Load16(const unsigned char* p) noexcept
{
    // Copied as bytes because reading the byte buffer through an int16_t pointer would break the
    // aliasing rules.
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store16(unsigned char* p, std::int16_t v) noexcept { std::memcpy(p, &v, sizeof v); }

int Saturate(int depth, int value) noexcept
{
    if (depth == QEL_DEPTH_16S) return std::clamp(value, -32768, 32767);
    return std::clamp(value, 0, 255);
}

} // namespace

CQelImageData::CQelImageData(int width, int height, int depth, int channels)
{
    CreateImage(width, height, depth, channels);
}

CQelImageData::CQelImageData(const CQelImageData& other)
{
    // If the copy fails, the fields keep their default values, which describe an empty image.
    CopyImageFrom(&other);
}

// No way to report a failed allocation here: the copy is left empty.
CQelImageData& CQelImageData::operator=(const CQelImageData& other)
{
    if (this != &other && !CopyImageFrom(&other)) ReleaseImage();
    return *this;
}

CQelImageData::CQelImageData(CQelImageData&& other) noexcept
    : m_Data(std::move(other.m_Data)),
      m_Width(other.m_Width),
      m_Height(other.m_Height),
      m_WidthStep(other.m_WidthStep),
      m_Depth(other.m_Depth),
      m_Channels(other.m_Channels)
{
    // The move leaves the plain fields of the source behind; releasing it resets them, so it does
    // not report a size without pixels.
    other.ReleaseImage();
}

CQelImageData& CQelImageData::operator=(CQelImageData&& other) noexcept
{
    if (this != &other) {
        m_Data = std::move(other.m_Data);
        m_Width = other.m_Width;
        m_Height = other.m_Height;
        m_WidthStep = other.m_WidthStep;
        m_Depth = other.m_Depth;
        m_Channels = other.m_Channels;
        other.ReleaseImage();
    }
    return *this;
}

int CQelImageData::CreateImage(int width, int height, int depth, int channels)
{
    const std::int64_t rowBytes = std::int64_t{width} * channels * BytesPerSample(depth);
    // Rounds the row up to a multiple of 4 bytes: 5 pixels of 3 8-bit channels take 15 bytes and
    // get a stride of 16.
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    const std::uint64_t total =
        stride > 0 && height > 0 ? static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height) : 0;
    // The stride limit lets it fit the int field and also keeps total meaningful, since the
    // product of two values up to INT_MAX cannot wrap in 64 bits.
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        (depth != QEL_DEPTH_8U && depth != QEL_DEPTH_16S) || stride > INT_MAX || total > SIZE_MAX / 2) {
        ReleaseImage();
        return 0;
    }
    if (m_Data.size() == total) {
        // The same number of bytes: the storage is reused, as zeros.
        std::fill(m_Data.begin(), m_Data.end(), 0);
    } else {
        // The old pixels are freed before the new ones are allocated, so both never occupy memory
        // together; a failed allocation therefore leaves the image empty.
        ReleaseImage();
        try {
            std::vector<unsigned char> data(static_cast<std::size_t>(total), 0);
            m_Data.swap(data);
        } catch (const std::bad_alloc&) {
            return 0;
        } catch (const std::length_error&) {
            return 0;
        }
    }
    m_Width = width;
    m_Height = height;
    m_WidthStep = static_cast<int>(stride);
    m_Depth = depth;
    m_Channels = channels;
    return 1;
}

int CQelImageData::ClearImage(int value)
{
    if (m_Data.empty()) return 0;
    const int v = Saturate(m_Depth, value);
    // Counts samples, not bytes, and leaves out the padding, which ClearImage does not touch.
    const std::size_t rowSamples = static_cast<std::size_t>(m_Width) * m_Channels;
    for (int y = 0; y < m_Height; ++y) {
        unsigned char* row = m_Data.data() + static_cast<std::size_t>(y) * m_WidthStep;
        if (m_Depth == QEL_DEPTH_16S) {
            for (std::size_t i = 0; i < rowSamples; ++i) Store16(row + 2 * i, static_cast<std::int16_t>(v));
        } else {
            std::memset(row, v, rowSamples);
        }
    }
    return 1;
}

void CQelImageData::ReleaseImage() noexcept
{
    // Swapping with a temporary frees the storage; clear() would keep the capacity.
    std::vector<unsigned char>().swap(m_Data);
    m_Width = m_Height = m_WidthStep = m_Channels = 0;
    m_Depth = QEL_DEPTH_8U;
}

int CQelImageData::GetImageExist() const noexcept { return m_Data.empty() ? 0 : 1; }

int CQelImageData::GetBpp() const noexcept { return m_Channels * BytesPerSample(m_Depth) * 8; }

std::size_t CQelImageData::GetImageSize() const noexcept { return m_Data.size(); }

unsigned char* CQelImageData::GetImageBuffer() noexcept { return m_Data.empty() ? nullptr : m_Data.data(); }

const unsigned char* CQelImageData::GetImageBuffer() const noexcept
{
    return m_Data.empty() ? nullptr : m_Data.data();
}

int CQelImageData::CopyImageFrom(const CQelImageData* source)
{
    if (source == nullptr) return 0;
    // Copying onto itself changes nothing and reports whether there is an image.
    if (source == this) return GetImageExist();
    if (source->m_Data.empty()) {
        ReleaseImage();
        return 0;
    }
    // Equal byte counts can belong to different shapes, for example 4 x 2 and 8 x 1 in 8-bit grey;
    // the fields copied below settle the shape.
    if (m_Data.size() == source->m_Data.size()) {
        std::copy(source->m_Data.begin(), source->m_Data.end(), m_Data.begin());
    } else {
        try {
            std::vector<unsigned char> data(source->m_Data);
            m_Data.swap(data);
        } catch (const std::bad_alloc&) {
            // Nothing has been changed yet, so the old image survives; the assignment operator
            // releases it itself.
            return 0;
        }
    }
    m_Width = source->m_Width;
    m_Height = source->m_Height;
    m_WidthStep = source->m_WidthStep;
    m_Depth = source->m_Depth;
    m_Channels = source->m_Channels;
    return 1;
}

int CQelImageData::GetPixelValue(int x, int y, int channel, int& value) const noexcept
{
    if (m_Data.empty() || x < 0 || y < 0 || x >= m_Width || y >= m_Height || channel < 0 || channel >= m_Channels)
        return 0;
    const int bps = BytesPerSample(m_Depth);
    // Row offset plus sample offset: at x = 2, y = 1, channel 1 of an 8-bit image with 3 channels
    // and stride 12, this is 12 + 7 = 19.
    const unsigned char* p = m_Data.data() + static_cast<std::size_t>(y) * m_WidthStep +
                             (static_cast<std::size_t>(x) * m_Channels + channel) * bps;
    value = m_Depth == QEL_DEPTH_16S ? Load16(p) : *p;
    return 1;
}

int CQelImageData::SetPixelValue(int x, int y, int channel, int value) noexcept
{
    if (m_Data.empty() || x < 0 || y < 0 || x >= m_Width || y >= m_Height || channel < 0 || channel >= m_Channels)
        return 0;
    const int bps = BytesPerSample(m_Depth);
    unsigned char* p = m_Data.data() + static_cast<std::size_t>(y) * m_WidthStep +
                       (static_cast<std::size_t>(x) * m_Channels + channel) * bps;
    // Without saturation the narrowing below would wrap: 300 would be stored as 44 in an 8-bit
    // image instead of 255.
    const int v = Saturate(m_Depth, value);
    if (m_Depth == QEL_DEPTH_16S)
        Store16(p, static_cast<std::int16_t>(v));
    else
        *p = static_cast<unsigned char>(v);
    return 1;
}

int CQelImageData::GetSubImage(const CRect& rect, CQelImageData* out) const
{
    if (out == nullptr || m_Data.empty()) return 0;
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom) return 0;
    if (rect.right > m_Width || rect.bottom > m_Height) return 0;
    // Both edges are already known to lie within the image, so the differences are positive and
    // cannot overflow.
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Built aside so that a failure, or out == this, leaves the output as it
    // was; in place when the output's storage fits, which cannot fail.
    CQelImageData aside;
    // Writing in place is ruled out for out == this because CreateImage would zero the pixels
    // still to be read.
    const bool inPlace = out != this && out->m_Data.size() == SizeFor(w, h, m_Depth, m_Channels);
    CQelImageData& cut = inPlace ? *out : aside;
    if (!cut.CreateImage(w, h, m_Depth, m_Channels)) return 0;
    const std::size_t pixelBytes = static_cast<std::size_t>(m_Channels) * BytesPerSample(m_Depth);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * pixelBytes;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = m_Data.data() + static_cast<std::size_t>(rect.top + y) * m_WidthStep +
                                   static_cast<std::size_t>(rect.left) * pixelBytes;
        std::memcpy(cut.m_Data.data() + static_cast<std::size_t>(y) * cut.m_WidthStep, src, rowBytes);
    }
    // The source is no longer needed here, so this also works when out is this image.
    if (!inPlace) *out = std::move(cut);
    return 1;
}

int CQelImageData::GetBandImage(int band, CQelImageData* out) const
{
    if (m_Data.empty()) return 0;
    return GetBandImage(band, 0, 0, m_Width, m_Height, out);
}

int CQelImageData::GetBandImage(int band, int x, int y, int width, int height, CQelImageData* out) const
{
    if (out == nullptr || m_Data.empty() || m_Depth != QEL_DEPTH_8U) return 0;
    if (band < 0 || band > 3) return 0;
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= m_Width) return 0;
    // Added in 64 bits, because y + height could overflow an int before the comparison.
    if (std::int64_t{y} + height > m_Height) return 0;
    // For an image 100 wide and x = 90, a width of 14 is accepted and 15 is refused.
    if (std::int64_t{x} + width > std::int64_t{m_Width} + kMaxWindowOverhang) return 0;

    CQelImageData aside;
    const bool inPlace = out != this && out->m_Data.size() == SizeFor(width, height, QEL_DEPTH_8U, 1);
    CQelImageData& result = inPlace ? *out : aside;
    if (!result.CreateImage(width, height, QEL_DEPTH_8U, 1)) return 0;
    // Columns that really exist in the image. x is less than m_Width, so there is at least one,
    // which the repeat of dst[inside - 1] below relies on.
    const int inside = std::min(width, m_Width - x);
    const int ch = m_Channels;
    // Band 3 means luminance on four-channel images too, so the fourth channel itself cannot be
    // fetched as a band.
    const bool luminance = ch >= 3 && band == 3;
    const int channel = ch >= 3 ? band : 0;
    for (int r = 0; r < height; ++r) {
        const unsigned char* src = m_Data.data() + static_cast<std::size_t>(y + r) * m_WidthStep +
                                   static_cast<std::size_t>(x) * ch;
        unsigned char* dst = result.m_Data.data() + static_cast<std::size_t>(r) * result.m_WidthStep;
        if (ch == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(inside));
        } else if (luminance) {
            for (int i = 0; i < inside; ++i) {
                const unsigned char* p = src + static_cast<std::size_t>(i) * ch;
                // The weights add up to 1000, so white stays 255, and the 500 rounds to nearest:
                // 100, 150, 200 gives 141250 / 1000 = 141.
                dst[i] = static_cast<unsigned char>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
            }
        } else {
            for (int i = 0; i < inside; ++i) dst[i] = src[static_cast<std::size_t>(i) * ch + channel];
        }
        // Columns past the right edge repeat the last one, so they add no edge.
        for (int i = inside; i < width; ++i) dst[i] = dst[inside - 1];
    }
    if (!inPlace) *out = std::move(result);
    return 1;
}

int CQelImageData::LoadImageA(const CString& path)
{
    // Loading into a separate image keeps the current one intact when the file is refused.
    CQelImageData loaded;
    if (!edgetriangle::imagelib::LoadImageFile(path, loaded)) return 0;
    *this = std::move(loaded);
    return 1;
}

int CQelImageData::SaveImage(const CString& path) const
{
    if (m_Data.empty() || m_Depth != QEL_DEPTH_8U) return 0;
    return edgetriangle::imagelib::SaveImageFile(*this, path);
}
