// Results written into an image whose storage already has the right size
// reuse it, and are byte for byte those written into an empty image.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "edgetriangle/imagelib/QelImageData.h"
#include "support/TexturedImage.h"

using edgetriangle::test_support::Texture;

namespace {

std::string Bytes(const CQelImageData& img)
{
    // The shape goes in front because images of different shape can hold the same number of bytes.
    // The explicit length keeps zero bytes in the string and takes in any row padding.
    return std::to_string(img.GetWidth()) + "x" + std::to_string(img.GetHeight()) + "/" +
           std::to_string(img.GetWidthStep()) + "/" + std::to_string(img.GetChannels()) + "/" +
           std::to_string(img.GetDepth()) + ":" +
           std::string(reinterpret_cast<const char*>(img.GetImageBuffer()), img.GetImageSize());
}

// An image full of 0xAB.
CQelImageData Stale(int width, int height, int channels)
{
    CQelImageData img(width, height, QEL_DEPTH_8U, channels);
    // Covers the padding as well, so a byte that an operation fails to set shows up as a
    // difference from the fresh result.
    std::memset(img.GetImageBuffer(), 0xAB, img.GetImageSize());
    return img;
}

}  // namespace

TEST(ImageStorageReuse, SameSizedOutputsGiveWhatEmptyOnesGive)
{
    const CQelImageData colour = [] {
        CQelImageData grey = Texture(23, 17, 4);
        CQelImageData c(23, 17, QEL_DEPTH_8U, 3);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x)
                for (int k = 0; k < 3; ++k) {
                    int v = 0;
                    // Each channel is the grey texture shifted by 5 more columns, wrapping at the
                    // edge: x = 20 in channel 1 reads column 25 % 23 = 2. The channels therefore
                    // differ, and picking the wrong band is noticed.
                    grey.GetPixelValue((x + 5 * k) % 23, y, 0, v);
                    c.SetPixelValue(x, y, k, v);
                }
        return c;
    }();
    struct Case {
        const char* what;
        std::function<int(CQelImageData*)> make;
        CQelImageData stale;  // the same byte count, another shape
    };
    const Case cases[] = {
        {"sub-image", [&](CQelImageData* out) { return colour.GetSubImage(CRect(3, 2, 5, 7), out); }, Stale(2, 5, 4)},
        {"band", [&](CQelImageData* out) { return colour.GetBandImage(3, out); }, Stale(24, 17, 1)},
        {"band window past the edge", [&](CQelImageData* out) { return colour.GetBandImage(1, 20, 4, 7, 5, out); }, Stale(4, 10, 1)},
        {"create", [](CQelImageData* out) { return out->CreateImage(7, 5, QEL_DEPTH_8U, 1); }, Stale(4, 10, 1)},
        {"copy", [&](CQelImageData* out) { return out->CopyImageFrom(&colour); }, Stale(69, 17, 1)},
    };
    for (const Case& c : cases) {
        CQelImageData fresh;
        ASSERT_EQ(c.make(&fresh), 1) << c.what;
        // Works on a copy, because the table is const and the operation overwrites its target.
        CQelImageData reused = c.stale;
        // Reuse can only be expected when the sizes agree, so this guards the table itself. A 7 x
        // 5 grey result takes 8 bytes a row with padding, 40 in all, like the 4 x 10 stale image.
        ASSERT_EQ(reused.GetImageSize(), fresh.GetImageSize()) << c.what;
        const unsigned char* storage = reused.GetImageBuffer();
        ASSERT_EQ(c.make(&reused), 1) << c.what;
        EXPECT_EQ(Bytes(reused), Bytes(fresh)) << c.what;
        // The old address is only compared, never read through, so the check is harmless even if
        // the storage was replaced.
        EXPECT_EQ(reused.GetImageBuffer(), storage) << c.what << ": storage reused";
    }
}
