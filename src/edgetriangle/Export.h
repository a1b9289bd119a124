#pragma once

// Exported classes are visible from libedgetriangle.so; everything else is
// hidden by -fvisibility=hidden.
// A component that compiles a core source into itself defines it empty, so
// that its copy stays hidden.
#ifndef EDGETRIANGLE_API
#define EDGETRIANGLE_API __attribute__((visibility("default")))
#endif
