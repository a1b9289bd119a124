#include <cstring>
#include <string>

#include <edgetriangle/EdgeTriangle.h>

#include "Bindings.h"

namespace edgetriangle::python {
namespace {

std::string DepthName(int depth) { return depth == QEL_DEPTH_16S ? "int16" : "uint8"; }

CQelImageData FromNumpy(const py::array& array)
{
    const bool u8 = py::isinstance<py::array_t<std::uint8_t>>(array) && array.dtype().kind() == 'u';
    const bool s16 = array.dtype().kind() == 'i' && array.dtype().itemsize() == 2;
    if (!u8 && !s16)
        throw py::value_error("Image.from_numpy: dtype must be uint8 or int16, not " +
                              std::string(py::str(array.dtype())));
    if (array.ndim() != 2 && array.ndim() != 3)
        throw py::value_error("Image.from_numpy: expected an H x W or H x W x C array, got " +
                              std::to_string(array.ndim()) + " dimensions");
    const py::ssize_t height = array.shape(0), width = array.shape(1);
    const py::ssize_t channels = array.ndim() == 3 ? array.shape(2) : 1;
    if (height < 1 || width < 1) throw py::value_error("Image.from_numpy: the array is empty");
    if (channels < 1 || channels > 4 || (s16 && channels != 1))
        throw py::value_error("Image.from_numpy: " + std::to_string(channels) +
                              " channels; uint8 takes 1 to 4, int16 takes 1");
    if (height > 1000000 || width > 1000000)
        throw py::value_error("Image.from_numpy: an image side above 1000000 pixels");
    CQelImageData image;
    if (!image.CreateImage(static_cast<int>(width), static_cast<int>(height), s16 ? QEL_DEPTH_16S : QEL_DEPTH_8U,
                           static_cast<int>(channels)))
        throw py::value_error("Image.from_numpy: the image cannot be created at this size");
    const py::ssize_t sample = s16 ? 2 : 1;
    const char* base = static_cast<const char*>(array.data());
    for (py::ssize_t y = 0; y < height; ++y) {
        unsigned char* row = image.GetImageBuffer() + y * image.GetWidthStep();
        for (py::ssize_t x = 0; x < width; ++x)
            for (py::ssize_t c = 0; c < channels; ++c) {
                const char* from = base + y * array.strides(0) + x * array.strides(1) +
                                   (array.ndim() == 3 ? c * array.strides(2) : 0);
                std::memcpy(row + (x * channels + c) * sample, from, static_cast<std::size_t>(sample));
            }
    }
    return image;
}

// A view on the image's own pixels; it keeps the image alive.
py::array ToNumpy(py::object self)
{
    CQelImageData& image = self.cast<CQelImageData&>();
    if (!image.GetImageExist()) throw py::value_error("Image.to_numpy: the image is empty");
    const bool s16 = image.GetDepth() == QEL_DEPTH_16S;
    const py::ssize_t sample = s16 ? 2 : 1;
    const py::ssize_t channels = image.GetChannels();
    std::vector<py::ssize_t> shape{image.GetHeight(), image.GetWidth()};
    std::vector<py::ssize_t> strides{image.GetWidthStep(), channels * sample};
    if (channels > 1) {
        shape.push_back(channels);
        strides.push_back(sample);
    }
    const py::dtype dtype = s16 ? py::dtype::of<std::int16_t>() : py::dtype::of<std::uint8_t>();
    return py::array(dtype, shape, strides, image.GetImageBuffer(), self);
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
                 if (!image.CreateImage(width, height, depth, channels))
                     throw py::value_error("Image: cannot create " + std::to_string(width) + " x " +
                                           std::to_string(height) + " with depth " + std::to_string(depth) +
                                           " and " + std::to_string(channels) + " channels");
                 return image;
             }),
             py::arg("width"), py::arg("height"), py::arg("depth") = QEL_DEPTH_8U, py::arg("channels") = 1)
        .def_static("from_numpy", &FromNumpy, py::arg("array"),
                    "Copies a uint8 (H x W, H x W x 3, H x W x 4) or int16 (H x W) array.")
        .def("to_numpy", &ToNumpy, "A view on the pixels (no copy); it keeps the image alive.")
        .def_static(
            "load",
            [](const std::string& path) {
                CQelImageData image;
                if (!image.LoadImageA(path))
                    throw py::value_error("Image.load: cannot read " + path +
                                          " (missing, or not a valid PGM/PPM, PNG or BMP file)");
                return image;
            },
            py::arg("path"))
        .def(
            "save",
            [](const CQelImageData& image, const std::string& path) {
                if (!image.SaveImage(path))
                    throw py::value_error("Image.save: cannot write " + path +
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
