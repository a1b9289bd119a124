#include "edgetriangle/toolbox/Pyramid.h"

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/toolbox/PyramidKernels.h"

namespace edgetriangle::toolbox {

namespace {

int Decimate(const CQelImageData* source, CQelImageData* destination, int factor,
             detail::DecimateRowKernel row)
{
    if (source == nullptr || destination == nullptr) return 0;
    if (!source->GetImageExist()) return 0;
    if (source->GetChannels() != 1) return 0;
    // Creating the destination would release a source that is the same
    // object, so that case reads from a copy.
    CQelImageData copy;
    if (source == destination) {
        if (!copy.CopyImageFrom(source)) return 0;
        // From here on the reads go to the local copy, which lives until the function returns.
        source = &copy;
    }
    // Integer division drops the remainder: a width of 7 halves to 3, reading columns 0, 2 and 4.
    const int width = source->GetWidth() / factor;
    const int height = source->GetHeight() / factor;
    if (!destination->CreateImage(width, height, QEL_DEPTH_8U, 1)) return 0;
    const std::ptrdiff_t sourceStride = source->GetWidthStep();
    // Stride and buffer are fetched after creation, since they belong to the new image.
    const std::ptrdiff_t destinationStride = destination->GetWidthStep();
    const unsigned char* s = source->GetImageBuffer();
    unsigned char* d = destination->GetImageBuffer();
    // The row's own bytes: the sample depth is not examined, samples are read as bytes.
    const int rowBytes = source->GetWidth();
    for (int y = 0; y < height; ++y) {
        // Row 3 at factor 4 reads source row 12. Widening y first keeps the offset out of int
        // arithmetic.
        row(s + static_cast<std::ptrdiff_t>(y) * factor * sourceStride, rowBytes,
            d + y * destinationStride, width, factor);
    }
    return 1;
}

detail::DecimateRowKernel PickKernel() noexcept
{
    return framework::PickKernel(
        EDGETRIANGLE_KERNELS(detail::DecimateRowScalar, detail::DecimateRowSse2, detail::DecimateRowSse2));
}

}  // namespace

int ResizeHalf(const CQelImageData* source, CQelImageData* destination)
{
    return Decimate(source, destination, 2, PickKernel());
}

int ResizeQuarter(const CQelImageData* source, CQelImageData* destination)
{
    return Decimate(source, destination, 4, PickKernel());
}

int ResizeOneEighth(const CQelImageData* source, CQelImageData* destination)
{
    return Decimate(source, destination, 8, PickKernel());
}

}  // namespace edgetriangle::toolbox
