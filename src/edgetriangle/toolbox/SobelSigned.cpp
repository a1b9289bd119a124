#include "edgetriangle/toolbox/SobelSigned.h"

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

detail::SobelSignedKernel PickSobelSigned() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(detail::SobelSignedScalar, detail::SobelSignedSse2, detail::SobelSignedAvx2));
}

}  // namespace

int SobelSigned(const CQelImageData* source, CQelImageData* target)
{
    if (source == nullptr || target == nullptr) return 0;
    const unsigned char* in = source->GetImageBuffer();
    unsigned char* out = target->GetImageBuffer();
    if (in == nullptr || out == nullptr) return 0;
    if (source->GetDepth() != QEL_DEPTH_8U || source->GetChannels() != 1) return 0;
    if (target->GetDepth() != QEL_DEPTH_16S || target->GetChannels() != 1) return 0;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    if (width <= 0 || height <= 0) return 0;
    // A larger target is accepted; only its upper left width by height samples are in play.
    if (target->GetWidth() < width || target->GetHeight() < height) return 0;

    // Rows are stepped in bytes on both sides, although the target holds 16-bit samples.
    const std::ptrdiff_t inStride = source->GetWidthStep();
    const std::ptrdiff_t outStride = target->GetWidthStep();
    if (width >= 3 && height >= 3) {
        static const detail::SobelSignedKernel kernel = PickSobelSigned();
        kernel(in, inStride, out, outStride, width, height);
    }
    // The kernel writes columns 1 to width - 2, so these writes never overlap its output.
    for (int y = 0; y < height; ++y) {
        unsigned char* row = out + y * outStride;
        detail::StoreSample16(row, 0);
        // At width 640 the last sample is at byte 1278; at width 1 it is the first one again.
        detail::StoreSample16(row + 2 * static_cast<std::ptrdiff_t>(width - 1), 0);
    }
    return 1;
}

}  // namespace edgetriangle::toolbox
