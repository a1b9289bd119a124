#pragma once

// Pixel-wise logic over width * height bytes; the destination may be either
// source. 1, or 0 for a null pointer or a negative or overflowing size.
namespace edgetriangle::toolbox {

int LogicOr(const unsigned char* first, const unsigned char* second, unsigned char* destination,
            int width, int height);
int LogicAnd(const unsigned char* first, const unsigned char* second, unsigned char* destination,
             int width, int height);
int LogicXor(const unsigned char* first, const unsigned char* second, unsigned char* destination,
             int width, int height);

}  // namespace edgetriangle::toolbox
