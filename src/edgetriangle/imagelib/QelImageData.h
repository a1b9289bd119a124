#pragma once

#include <cstddef>
#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/framework/Rect.h"

// Sample depths: unsigned 8-bit and signed 16-bit.
constexpr int QEL_DEPTH_8U = 8;
constexpr int QEL_DEPTH_16S = static_cast<int>(0x80000010u);

// An image that owns its pixels: 1 to 4 interleaved channels (colour is
// R, G, B, A), rows padded to a multiple of 4 bytes. Copies never share
// storage. Calls that can fail return non-zero on success.
class EDGETRIANGLE_API CQelImageData {
public:
    CQelImageData() noexcept = default;
    // A zeroed image; empty when the arguments are refused.
    CQelImageData(int width, int height, int depth, int channels);
    CQelImageData(const CQelImageData& other);
    CQelImageData& operator=(const CQelImageData& other);
    CQelImageData(CQelImageData&& other) noexcept;
    CQelImageData& operator=(CQelImageData&& other) noexcept;
    ~CQelImageData() = default;

    // Replaces the image by a zeroed one. 0 (image released) for a size of
    // 0 or less, a depth other than QEL_DEPTH_8U / QEL_DEPTH_16S, channels
    // outside 1..4, a size whose byte count would overflow, or allocation
    // failure.
    int CreateImage(int width, int height, int depth, int channels);
    // Sets every sample to value (saturated to the sample type); 0 when empty.
    int ClearImage(int value);
    void ReleaseImage() noexcept;
    // Non-zero when the image holds data.
    int GetImageExist() const noexcept;

    int GetWidth() const noexcept { return m_Width; }
    int GetHeight() const noexcept { return m_Height; }
    // Row stride in bytes.
    int GetWidthStep() const noexcept { return m_WidthStep; }
    int GetDepth() const noexcept { return m_Depth; }
    int GetChannels() const noexcept { return m_Channels; }
    // Bits per pixel.
    int GetBpp() const noexcept;
    // Stride times height, in bytes.
    std::size_t GetImageSize() const noexcept;
    // The first row; null when empty.
    unsigned char* GetImageBuffer() noexcept;
    const unsigned char* GetImageBuffer() const noexcept;

    // Independent copy; copying an empty image empties this one and returns 0.
    int CopyImageFrom(const CQelImageData* source);

    // 1, or 0 outside the image. A set value saturates to the sample type.
    int GetPixelValue(int x, int y, int channel, int& value) const noexcept;
    int SetPixelValue(int x, int y, int channel, int value) noexcept;

    // The rectangle (right and bottom exclusive), all channels. 0, output
    // untouched, when it is empty or not inside the image.
    int GetSubImage(const CRect& rect, CQelImageData* out) const;
    // One band as an 8-bit one-channel image. Bands 0..3: on one- and
    // two-channel images the grey channel; on three- and four-channel
    // images R, G, B and the luminance (299 R + 587 G + 114 B + 500) / 1000.
    // 0 for other bands and for signed 16-bit images.
    int GetBandImage(int band, CQelImageData* out) const;
    // The band over a window. 0, output untouched, for an empty window or
    // one not inside the image, except that up to 4 columns beyond the
    // right edge are filled by repeating the last column (marker windows
    // are 1 to 4 columns wider than their region).
    int GetBandImage(int band, int x, int y, int width, int height, CQelImageData* out) const;

    // PGM/PPM (binary), PNG and BMP, chosen by content. 0 for a missing,
    // damaged or hostile file (image unchanged).
    int LoadImageA(const CString& path);
    // Format chosen by the extension (.pgm, .ppm, .pnm, .png, .bmp). 0 on
    // failure, for an empty image and for signed 16-bit images.
    int SaveImage(const CString& path) const;

private:
    std::vector<unsigned char> m_Data;
    int m_Width = 0;
    int m_Height = 0;
    int m_WidthStep = 0;
    int m_Depth = QEL_DEPTH_8U;
    int m_Channels = 0;
};
