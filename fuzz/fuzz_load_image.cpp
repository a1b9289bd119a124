// Random bytes through the image decoders; what decodes must survive being
// written in every format and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/QelImageData.h"

using namespace edgetriangle::imagelib;

namespace {

// Re-encoding is the slow part; larger images are only decoded.
constexpr std::int64_t kMaxRoundTripPixels = 1 << 16;

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Rows are found through each image's own step and pixels through its own channel count, as the
// two layouts can differ. Comparing 4 channels with 3, pixel 2 starts at byte 8 in one row and at
// byte 6 in the other, and the fourth channel is skipped.
void CheckSamePixels(const CQelImageData& a, const CQelImageData& b, int channels)
{
    // Must come first, because the loops index b with the size of a.
    Check(a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight());
    for (int y = 0; y < a.GetHeight(); ++y) {
        const unsigned char* ra = a.GetImageBuffer() + static_cast<std::size_t>(y) * a.GetWidthStep();
        const unsigned char* rb = b.GetImageBuffer() + static_cast<std::size_t>(y) * b.GetWidthStep();
        for (int x = 0; x < a.GetWidth(); ++x)
            for (int c = 0; c < channels; ++c)
                Check(ra[x * a.GetChannels() + c] == rb[x * b.GetChannels() + c]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CQelImageData img;
    if (!DecodeImage(data, size, img)) {
        // A failed decode must not leave a partly filled image behind.
        Check(!img.GetImageExist());
        return 0;
    }
    Check(ImageSizeAllowed(img.GetWidth(), img.GetHeight()));
    Check(img.GetDepth() == QEL_DEPTH_8U && img.GetChannels() >= 1 && img.GetChannels() <= 4);

    CQelImageData band;
    // Must succeed for every decoded image, whatever its channel count and even at a width of 1.
    Check(img.GetBandImage(3, img.GetWidth() - 1, 0, 5, img.GetHeight(), &band) == 1);

    // Widened before multiplying so the product cannot overflow an int. 256 x 256 is exactly the
    // limit and still goes on.
    if (std::int64_t{img.GetWidth()} * img.GetHeight() > kMaxRoundTripPixels) return 0;
    for (ImageFileFormat f : {ImageFileFormat::Pnm, ImageFileFormat::Png, ImageFileFormat::Bmp}) {
        std::vector<unsigned char> bytes;
        Check(EncodeImage(img, f, bytes) == 1);
        CQelImageData back;
        Check(DecodeImage(bytes.data(), bytes.size(), back) == 1);
        // PNM drops the fourth channel; in every other case the channel count must survive.
        const int kept = f == ImageFileFormat::Pnm && img.GetChannels() == 4 ? 3 : img.GetChannels();
        Check(back.GetChannels() == kept);
        CheckSamePixels(img, back, kept);
    }
    return 0;
}
