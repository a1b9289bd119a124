#pragma once

#include <string>

namespace edgetriangle::tool {

// Why a file does not read as an image, for one-line errors: FileProblem's
// reasons first, then what its bytes are (empty, a PNG cut off or damaged, a
// damaged PGM/PPM or BMP, text or no image format at all). Call it after a
// failed read; it reads at most the chunk headers of a PNG.
std::string ImageFileProblem(const std::string& path);

}  // namespace edgetriangle::tool
