#pragma once

// The coins of scikit-image's "coins" photograph (384 x 303): each coin's
// bounding box, found once by edge detection and checked by eye. Circle
// markers take the box grown by 6 px, clipped to the photograph.
namespace edgetriangle::test_support {

struct CoinBox {
    int left, top, width, height;
};

inline constexpr CoinBox kCoins[] = {
    {22, 35, 46, 40},   {81, 39, 40, 35},   {131, 29, 49, 45},  {192, 29, 48, 45},  {255, 33, 43, 40},
    {305, 15, 60, 58},  {24, 104, 43, 42},  {84, 107, 38, 38},  {134, 110, 40, 35}, {185, 105, 42, 40},
    {245, 95, 52, 49},  {317, 105, 40, 40}, {25, 179, 38, 38},  {80, 174, 45, 44},  {135, 179, 40, 39},
    {189, 170, 48, 47}, {251, 172, 46, 45}, {315, 156, 65, 62}, {18, 232, 57, 57},  {92, 245, 44, 43},
    {143, 236, 59, 52}, {219, 240, 51, 48}, {275, 239, 52, 50}, {335, 248, 49, 41},
};

}  // namespace edgetriangle::test_support
