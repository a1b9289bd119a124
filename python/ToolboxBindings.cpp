/*
 * Offers the 8-bit raster operations to Python as functions on NumPy arrays. An input first passes
 * Raster, which checks type and shape and yields contiguous rows; operations on bare buffers then
 * run through Apply or Apply2, while those that need an image object go through ImageOf and, for
 * resizing, ArrayOf. In-place operations work on a copy of the input. The native call runs with
 * the GIL released, and a refusal becomes a ValueError that starts with the function's name.
 */
#include <cstring>
#include <string>

#include <edgetriangle/EdgeTriangle.h>

#include "Bindings.h"

namespace edgetriangle::python {

using Raster8 = py::array_t<unsigned char, py::array::c_style>;

// Accepts only two-dimensional uint8 arrays; bool and int8 are rejected, not converted. The
// returned array may be the caller's own, so code using it must not write to it.
py::array_t<unsigned char> Raster(const py::array& array, const char* what)
{
    if (array.dtype().kind() != 'u' || array.dtype().itemsize() != 1)
        throw py::value_error(std::string(what) + ": expected a uint8 array, got " +
                              std::string(py::str(array.dtype())));
    if (array.ndim() != 2)
        throw py::value_error(std::string(what) + ": expected a 2-D (H x W) array, got " +
                              std::to_string(array.ndim()) + " dimensions");
    // Keeps each side well within int, which Width and Height cast to without a check. A side of 0
    // passes here and is left to the later steps.
    if (array.shape(0) > 1000000 || array.shape(1) > 1000000)
        throw py::value_error(std::string(what) + ": a side above 1000000 pixels");
    // An array whose rows already lie contiguously is returned without copying; a slice with steps
    // or a transposed view is copied into C order, because the operations assume rows follow one
    // another without gaps.
    return Raster8::ensure(array);
}

namespace {

// NumPy puts rows first: shape (480, 640) means height 480 and width 640. Both helpers expect an
// array that passed Raster.
int Width(const py::array& a) { return static_cast<int>(a.shape(1)); }
int Height(const py::array& a) { return static_cast<int>(a.shape(0)); }

// The new array's memory is not initialised, so the caller has to clear or fill it.
Raster8 Like(const py::array& a) { return Raster8({a.shape(0), a.shape(1)}); }

using Unary = int (*)(unsigned char*, unsigned char*, int, int);
using Binary = int (*)(unsigned char*, unsigned char*, unsigned char*, int, int);

// The operations read their sources and write elsewhere; a read-only array
// (np.frombuffer, a broadcast view) is a valid source.
unsigned char* Input(const Raster8& raster) { return const_cast<unsigned char*>(raster.data()); }

// Runs an operation with one source and one separate result of the same size. The name in what
// serves only for error messages.
py::array Apply(Unary op, const py::array& input, const char* what)
{
    Raster8 source = Raster(input, what);
    Raster8 result = Like(source);
    unsigned char* in = Input(source);
    unsigned char* out = result.mutable_data();
    // Clears the result first, so a pixel that the operation does not write reads as 0 instead of
    // leftover memory.
    std::memset(out, 0, static_cast<std::size_t>(result.size()));
    const int w = Width(source), h = Height(source);
    int ok = 0;
    {
        // No Python object may be touched inside this block, which is why the pointers and sizes
        // are taken beforehand. The local arrays keep both buffers alive meanwhile.
        py::gil_scoped_release released;
        ok = op(in, out, w, h);
    }
    if (!ok) throw py::value_error(std::string(what) + ": the operation refused the raster");
    return result;
}

py::array Apply2(Binary op, const py::array& first, const py::array& second, const char* what)
{
    Raster8 a = Raster(first, what), b = Raster(second, what);
    // The operation gets a single width and height for both sources. Shapes (2, 3) and (3, 2) are
    // refused although both hold 6 pixels.
    if (a.shape(0) != b.shape(0) || a.shape(1) != b.shape(1))
        throw py::value_error(std::string(what) + ": the two rasters differ in size");
    // Unlike in Apply, the result is not cleared, so an operation passed here has to write every
    // pixel itself.
    Raster8 result = Like(a);
    unsigned char *pa = Input(a), *pb = Input(b), *out = result.mutable_data();
    const int w = Width(a), h = Height(a);
    int ok = 0;
    {
        py::gil_scoped_release released;
        ok = op(pa, pb, out, w, h);
    }
    if (!ok) throw py::value_error(std::string(what) + ": the operation refused the rasters");
    return result;
}

CQelImageData ImageOf(const py::array& input, const char* what)
{
    Raster8 raster = Raster(input, what);
    CQelImageData image;
    // This is where a raster with a side of 0 is turned away, before any row is copied.
    if (!image.CreateImage(Width(raster), Height(raster), QEL_DEPTH_8U, 1))
        throw py::value_error(std::string(what) + ": the raster is empty");
    // Copies row by row because the image's rows may be padded. With width 5 and a width step of
    // 8, row 2 starts at byte 10 in the array but at byte 16 in the image. The casts to size_t
    // keep the offset from overflowing int.
    for (int y = 0; y < Height(raster); ++y)
        std::memcpy(image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep(),
                    raster.data() + static_cast<std::size_t>(y) * Width(raster), static_cast<std::size_t>(Width(raster)));
    return image;
}

// The reverse of ImageOf: drops the row padding. It copies one byte per pixel, so it fits only
// single-channel 8-bit images.
Raster8 ArrayOf(const CQelImageData& image)
{
    Raster8 result({static_cast<py::ssize_t>(image.GetHeight()), static_cast<py::ssize_t>(image.GetWidth())});
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memcpy(result.mutable_data() + static_cast<std::size_t>(y) * image.GetWidth(),
                    image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep(),
                    static_cast<std::size_t>(image.GetWidth()));
    return result;
}

using Resize = int (*)(CQelImageData*, CQelImageData*);

py::array ApplyResize(Resize op, const py::array& input, const char* what)
{
    // The destination starts without a buffer and the operation is expected to create it, hence
    // the extra GetImageExist test after the call.
    CQelImageData source = ImageOf(input, what), destination;
    int ok = 0;
    {
        py::gil_scoped_release released;
        ok = op(&source, &destination);
    }
    if (!ok || !destination.GetImageExist())
        throw py::value_error(std::string(what) + ": the raster is too small to reduce");
    return ArrayOf(destination);
}

// Copies the values into an array that owns its memory, so the vector may go away; an empty vector
// gives an array of length 0.
py::array_t<double> Profile(const std::vector<double>& values)
{
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

}  // namespace

// Each lambda repeats its Python name as the prefix for error messages, so renaming a function
// means changing both strings.
void BindToolbox(py::module_& m)
{
    m.def("image_average", [](const py::array& a) { return Apply(&CEdgeTriangle::ImageAverage, a, "image_average"); },
          py::arg("raster"), "3x3 sum >> 3, limited to 255; first and last rows and columns copied.");
    m.def("image_erode", [](const py::array& a) { return Apply(&CEdgeTriangle::ImageErode, a, "image_erode"); },
          py::arg("raster"), "Bitwise AND of each 3x3 neighbourhood; frame 0.");
    m.def("image_dilate", [](const py::array& a) { return Apply(&CEdgeTriangle::ImageDilate, a, "image_dilate"); },
          py::arg("raster"), "Bitwise OR of each 3x3 neighbourhood; frame 0.");
    // ImageSobelEdge is overloaded; the cast names the version on bare buffers, while the signed
    // function below calls the one on image objects.
    m.def(
        "image_sobel_edge",
        [](const py::array& a) {
            return Apply(static_cast<Unary>(&CEdgeTriangle::ImageSobelEdge), a, "image_sobel_edge");
        },
        py::arg("raster"), "(|Gx| + |Gy|) / 2 limited to 255; frame 0.");
    m.def(
        "image_sobel_edge_signed",
        [](const py::array& a) {
            CQelImageData source = ImageOf(a, "image_sobel_edge_signed");
            // The target is allocated up front with 16-bit pixels, since the signed result does
            // not fit the 8-bit arrays that Apply handles.
            CQelImageData target(source.GetWidth(), source.GetHeight(), QEL_DEPTH_16S, 1);
            int ok = 0;
            {
                py::gil_scoped_release released;
                ok = CEdgeTriangle::ImageSobelEdge(&source, &target);
            }
            if (!ok) throw py::value_error("image_sobel_edge_signed: the operation refused the raster");
            py::array_t<std::int16_t> result({static_cast<py::ssize_t>(target.GetHeight()),
                                              static_cast<py::ssize_t>(target.GetWidth())});
            // The array offset counts int16 elements, whereas the width step and the memcpy length
            // count bytes. For width 5, row 1 starts at element 5 of the result and 10 bytes are
            // copied.
            for (int y = 0; y < target.GetHeight(); ++y)
                std::memcpy(result.mutable_data() + static_cast<std::size_t>(y) * target.GetWidth(),
                            target.GetImageBuffer() + static_cast<std::size_t>(y) * target.GetWidthStep(),
                            static_cast<std::size_t>(target.GetWidth()) * 2);
            return result;
        },
        py::arg("raster"),
        "int16 -(Gx + Gy) / 2: positive where the upper and left side is brighter; row ends 0.");
    m.def("image_or", [](const py::array& a, const py::array& b) { return Apply2(&CEdgeTriangle::ImageOR, a, b, "image_or"); },
          py::arg("first"), py::arg("second"));
    m.def("image_and", [](const py::array& a, const py::array& b) { return Apply2(&CEdgeTriangle::ImageAND, a, b, "image_and"); },
          py::arg("first"), py::arg("second"));
    m.def(
        "image_exclusive_or",
        [](const py::array& a, const py::array& b) {
            return Apply2(&CEdgeTriangle::ImageExclusiveOR, a, b, "image_exclusive_or");
        },
        py::arg("first"), py::arg("second"));
    m.def(
        "image_thresholding",
        [](const py::array& a, int threshold) {
            Raster8 source = Raster(a, "image_thresholding");
            Raster8 result = Like(source);
            // Thresholding works in place, and source may be the caller's own array, so the pixels
            // are copied first and only the copy is changed.
            std::memcpy(result.mutable_data(), source.data(), static_cast<std::size_t>(source.size()));
            unsigned char* out = result.mutable_data();
            const int w = Width(source), h = Height(source);
            {
                py::gil_scoped_release released;
                CEdgeTriangle::ImageThresholding(out, w, h, threshold);
            }
            return result;
        },
        py::arg("raster"), py::arg("threshold"), "255 above the threshold, else 0.");
    m.def(
        "image_thinning",
        [](const py::array& a) {
            Raster8 source = Raster(a, "image_thinning");
            Raster8 result = Like(source);
            // Thinning also overwrites its buffer, so it too gets a copy.
            std::memcpy(result.mutable_data(), source.data(), static_cast<std::size_t>(source.size()));
            unsigned char* out = result.mutable_data();
            const int w = Width(source), h = Height(source);
            {
                py::gil_scoped_release released;
                CEdgeTriangle::ImageThinning(out, w, h);
            }
            return result;
        },
        py::arg("raster"), "Thins the non-zero foreground to one-pixel-wide lines.");
    m.def(
        "image_blob_analysis",
        [](const py::array& a, int margin) {
            Raster8 source = Raster(a, "image_blob_analysis");
            Raster8 marked = Like(source);
            // The analysis marks pixels in the buffer it reads. That buffer is a copy, and it is
            // returned as the second result.
            std::memcpy(marked.mutable_data(), source.data(), static_cast<std::size_t>(source.size()));
            unsigned char* out = marked.mutable_data();
            const int w = Width(source), h = Height(source);
            std::vector<CPixelRegion> regions;
            {
                py::gil_scoped_release released;
                CEdgeTriangle::ImageBlobAnalysis(out, w, h, regions, margin);
            }
            // Built after the GIL is back, because it creates Python objects. The regions become a
            // list of PixelRegion, so BindRecords must have registered that type before the first
            // call.
            return py::make_tuple(regions, marked);
        },
        py::arg("raster"), py::arg("margin") = 3,
        "(regions, marked raster): 8-connected regions of pixels above 200 with at least 8 pixels, largest "
        "extent first; the marked raster has its frame cleared and its foreground set to 128.");
    m.def("image_resize_half", [](const py::array& a) { return ApplyResize(&CEdgeTriangle::ImageResizeHalf, a, "image_resize_half"); },
          py::arg("raster"));
    m.def("image_resize_quarter", [](const py::array& a) { return ApplyResize(&CEdgeTriangle::ImageResizeQuarter, a, "image_resize_quarter"); },
          py::arg("raster"));
    m.def("image_resize_one_eighth",
          [](const py::array& a) { return ApplyResize(&CEdgeTriangle::ImageResizeOneEighth, a, "image_resize_one_eighth"); },
          py::arg("raster"));
    m.def(
        "get_image_data",
        [](const py::array& a) {
            CQelImageData image = ImageOf(a, "get_image_data");
            std::vector<double> profile;
            int ok = 0;
            {
                py::gil_scoped_release released;
                // The profile length is known only after the call, so it is collected in a vector
                // and copied to an array afterwards.
                ok = CEdgeTriangle::GetImageData(&image, profile);
            }
            if (!ok)
                throw py::value_error("get_image_data: no profile for this raster");
            return Profile(profile);
        },
        py::arg("raster"), "Column means when wider than high, else row means.");
    m.def(
        "get_edge_data",
        [](const py::array& a, int kernelSize, double sigma) {
            CQelImageData image = ImageOf(a, "get_edge_data");
            std::vector<double> edge;
            int ok = 0;
            {
                py::gil_scoped_release released;
                // Takes the raster itself, not a profile from get_image_data; kernel size and
                // sigma are passed on unchecked, and the operation's refusal is what raises the
                // error.
                ok = CEdgeTriangle::GetEdgeData(&image, edge, kernelSize, sigma);
            }
            if (!ok)
                throw py::value_error("get_edge_data: no edge profile (profile shorter than the kernel, or "
                                      "sigma not positive)");
            return Profile(edge);
        },
        py::arg("raster"), py::arg("kernel_size") = 4, py::arg("sigma") = 1.0,
        "The Gaussian edge profile of get_image_data's profile.");
}

}  // namespace edgetriangle::python
