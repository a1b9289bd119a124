#pragma once

#include <cstddef>
#include <string_view>

namespace edgetriangle::tool::teach {

// The page's files, compiled in: the bytes and media type of a path such as
// "/index.html", or false.
bool FindAsset(std::string_view path, std::string_view& bytes, std::string_view& type);

}  // namespace edgetriangle::tool::teach
