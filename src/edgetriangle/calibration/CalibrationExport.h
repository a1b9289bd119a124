#pragma once

// Exported from libedgetriangle_calibration.so; everything else is hidden.
#define EDGETRIANGLE_CALIBRATION_API __attribute__((visibility("default")))
