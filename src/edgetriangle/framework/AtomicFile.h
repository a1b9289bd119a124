#pragma once

#include <string>
#include <string_view>

#include "edgetriangle/Export.h"

namespace edgetriangle::framework {

// Replaces the file at `path` by `contents` so that a reader, or a crash,
// sees either the whole old file or the whole new one. The bytes go to a new
// file of a unique name in the same folder, are flushed to the disk and
// renamed over the target. False when any step fails: the old file then
// stays as it was and the new file is removed again. No other file of the
// folder is touched. An existing target keeps its permission bits; a
// symbolic link at the target is replaced, not followed.
EDGETRIANGLE_API bool WriteFileAtomically(const std::string& path, std::string_view contents) noexcept;

}  // namespace edgetriangle::framework
