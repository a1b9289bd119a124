#pragma once

// Exported classes are visible from libedgetriangle.so; everything else is
// hidden by -fvisibility=hidden.
#define EDGETRIANGLE_API __attribute__((visibility("default")))
