/*
 * Moves pixels between NumPy arrays and CQelImageData, and gives Python the class as Image. Pixels
 * are copied in both directions, row by row, because an image's rows start GetWidthStep() bytes
 * apart while the array side is packed. FromNumpy checks type, shape, channels and size before it
 * creates an image, and ToNumpy is its inverse for an image that holds pixels. Failures the
 * library reports as false become ValueError in the Python-style functions (constructor, load,
 * save), while LoadImageA and SaveImage pass the result through.
 */
#include <cstring>
#include <filesystem>
#include <string>

#include <pybind11/stl/filesystem.h>

#include <edgetriangle/EdgeTriangle.h>

#include "Bindings.h"

namespace edgetriangle::python {
namespace {

// Reports a depth other than QEL_DEPTH_16S as uint8, so a new depth would need its own case here.
std::string DepthName(int depth) { return depth == QEL_DEPTH_16S ? "int16" : "uint8"; }

CQelImageData FromNumpy(const py::array& array)
{
    // Exact types: a bool array or a byte-swapped int16 would copy wrong values.
    const bool u8 = array.dtype().kind() == 'u' && array.dtype().itemsize() == 1;
    // Kind and item size match for both byte orders; the isinstance test rejects the foreign one.
    // On a little-endian machine '>i2' passes the first two tests and fails the third.
    const bool s16 = array.dtype().kind() == 'i' && array.dtype().itemsize() == 2 &&
                     py::isinstance<py::array_t<std::int16_t>>(array);
    if (!u8 && !s16)
        throw py::value_error("Image.from_numpy: dtype must be uint8 or native-order int16, not " +
                              std::string(py::str(array.dtype())));
    // Comes before the shape is read, since shape(1) needs two dimensions and shape(2) three.
    if (array.ndim() != 2 && array.ndim() != 3)
        throw py::value_error("Image.from_numpy: expected an H x W or H x W x C array, got " +
                              std::to_string(array.ndim()) + " dimensions");
    // NumPy gives the row count first, while CreateImage takes the width first.
    const py::ssize_t height = array.shape(0), width = array.shape(1);
    const py::ssize_t channels = array.ndim() == 3 ? array.shape(2) : 1;
    if (height < 1 || width < 1) throw py::value_error("Image.from_numpy: the array is empty");
    // An H x W array counts as one channel, so int16 is accepted as H x W or H x W x 1; a 4 x 4 x
    // 3 int16 array is refused.
    if (channels < 1 || channels > 4 || (s16 && channels != 1))
        throw py::value_error("Image.from_numpy: " + std::to_string(channels) +
                              " channels; uint8 takes 1 to 4, int16 takes 1");
    // Bounds both sides before the narrowing casts to int below; 1000000 itself still passes this
    // test.
    if (height > 1000000 || width > 1000000)
        throw py::value_error("Image.from_numpy: an image side above 1000000 pixels");
    CQelImageData image;
    if (!image.CreateImage(static_cast<int>(width), static_cast<int>(height), s16 ? QEL_DEPTH_16S : QEL_DEPTH_8U,
                           static_cast<int>(channels)))
        throw py::value_error("Image.from_numpy: the image cannot be created at this size");
    // Gives the same array when it is already C-contiguous and a packed copy otherwise, such as
    // for a transposed array or a strided slice. The copy loop depends on this, as it steps
    // through the source by row bytes.
    const py::array rows = py::array::ensure(array, py::array::c_style);
    // ensure does not throw on failure; it clears the Python error and returns an empty handle.
    if (!rows) throw py::value_error("Image.from_numpy: the array cannot be read as contiguous rows");
    // Bytes of pixels in a row, without padding: 5 pixels of 3 uint8 channels give 15, 5 of int16
    // give 10.
    const std::size_t row = static_cast<std::size_t>(width * channels) * (s16 ? 2 : 1);
    const auto* from = static_cast<const unsigned char*>(rows.data());
    for (py::ssize_t y = 0; y < height; ++y)
        std::memcpy(image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep(),
                    from + static_cast<std::size_t>(y) * row, row);
    return image;
}

// A copy of the pixels. A view would dangle once the image is reloaded or
// released (LoadImageA replaces the buffer), which Python cannot see coming.
py::array ToNumpy(const CQelImageData& image)
{
    if (!image.GetImageExist()) throw py::value_error("Image.to_numpy: the image is empty");
    const bool s16 = image.GetDepth() == QEL_DEPTH_16S;
    const std::size_t sample = s16 ? 2 : 1;
    const std::size_t channels = static_cast<std::size_t>(image.GetChannels());
    std::vector<py::ssize_t> shape{image.GetHeight(), image.GetWidth()};
    // One channel gives a 2-D array, so an H x W x 1 array passed through from_numpy comes back as
    // H x W.
    if (channels > 1) shape.push_back(static_cast<py::ssize_t>(channels));
    const py::dtype dtype = s16 ? py::dtype::of<std::int16_t>() : py::dtype::of<std::uint8_t>();
    py::array array(dtype, shape);
    const std::size_t row = static_cast<std::size_t>(image.GetWidth()) * channels * sample;
    auto* out = static_cast<unsigned char*>(array.mutable_data());
    // The new array is packed, so its row y starts at y * row; padding at the end of an image row
    // stays behind.
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * row,
                    image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep(), row);
    return array;
}

}  // namespace

void BindImage(py::module_& m)
{
    m.attr("QEL_DEPTH_8U") = QEL_DEPTH_8U;
    m.attr("QEL_DEPTH_16S") = QEL_DEPTH_16S;
    py::class_<CQelImageData>(m, "Image",
                              "An image that owns its pixels: 1 to 4 interleaved uint8 channels (R, G, B, A) "
                              "or one int16 channel.")
        .def(py::init<>())
        .def(py::init([](int width, int height, int depth, int channels) {
                 CQelImageData image;
                 // A refused size, depth or channel count becomes an exception, so Python does not
                 // receive an image that was not created.
                 if (!image.CreateImage(width, height, depth, channels))
                     throw py::value_error("Image: cannot create " + std::to_string(width) + " x " +
                                           std::to_string(height) + " with depth " + std::to_string(depth) +
                                           " and " + std::to_string(channels) + " channels");
                 return image;
             }),
             py::arg("width"), py::arg("height"), py::arg("depth") = QEL_DEPTH_8U, py::arg("channels") = 1)
        .def_static("from_numpy", &FromNumpy, py::arg("array"),
                    "Copies a uint8 (H x W, H x W x 3, H x W x 4) or int16 (H x W) array.")
        .def(py::init<const CQelImageData&>(), py::arg("other"), "A copy with its own pixels.")
        .def("__copy__", [](const CQelImageData& i) { return CQelImageData(i); })
        .def("__deepcopy__", [](const CQelImageData& i, py::dict) { return CQelImageData(i); })
        .def("to_numpy", &ToNumpy, "A copy of the pixels: H x W, or H x W x C for several channels.")
        .def_static(
            "load",
            [](const std::filesystem::path& path) {
                CQelImageData image;
                if (!image.LoadImageA(path.string()))
                    throw py::value_error("Image.load: cannot read " + path.string() +
                                          " (missing, or not a valid PGM/PPM, PNG or BMP file)");
                return image;
            },
            py::arg("path"))
        .def(
            "save",
            [](const CQelImageData& image, const std::filesystem::path& path) {
                if (!image.SaveImage(path.string()))
                    throw py::value_error("Image.save: cannot write " + path.string() +
                                          " (empty or int16 image, unknown extension, or unwritable path)");
            },
            py::arg("path"))
        .def_property_readonly("width", &CQelImageData::GetWidth)
        .def_property_readonly("height", &CQelImageData::GetHeight)
        .def_property_readonly("channels", &CQelImageData::GetChannels)
        .def_property_readonly("depth", &CQelImageData::GetDepth)
        .def_property_readonly("width_step", &CQelImageData::GetWidthStep)
        .def_property_readonly("dtype", [](const CQelImageData& i) { return DepthName(i.GetDepth()); })
        .def("GetImageExist", &CQelImageData::GetImageExist)
        .def("GetWidth", &CQelImageData::GetWidth)
        .def("GetHeight", &CQelImageData::GetHeight)
        .def("GetChannels", &CQelImageData::GetChannels)
        .def("GetDepth", &CQelImageData::GetDepth)
        .def("GetWidthStep", &CQelImageData::GetWidthStep)
        .def("LoadImageA", &CQelImageData::LoadImageA, py::arg("path"))
        .def("SaveImage", &CQelImageData::SaveImage, py::arg("path"))
        .def(
            "GetBandImage",
            [](const CQelImageData& image, int band) {
                // The band goes into a new image, and a false result raises instead of returning
                // that image.
                CQelImageData out;
                if (!image.GetBandImage(band, &out))
                    throw py::value_error("GetBandImage: band " + std::to_string(band) + " is not available");
                return out;
            },
            py::arg("band"))
        .def("__repr__", [](const CQelImageData& i) {
            return "Image(width=" + std::to_string(i.GetWidth()) + ", height=" + std::to_string(i.GetHeight()) +
                   ", channels=" + std::to_string(i.GetChannels()) + ", dtype=" + DepthName(i.GetDepth()) + ")";
        });
}

}  // namespace edgetriangle::python
