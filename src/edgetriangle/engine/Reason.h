#pragma once

#include <cstdio>

#include "edgetriangle/framework/CString.h"

namespace edgetriangle::engine {

// A reason's sentence with numbers filled in; reasons are short, so a
// longer text is cut rather than grown.
template <typename... Args>
CString Reason(const char* format, Args... args)
{
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return n > 0 ? CString(text) : CString();
}

}  // namespace edgetriangle::engine
