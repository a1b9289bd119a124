#pragma once

// A vector kernel comes in up to three versions of one function: the
// scalar one (the reference, and the only one off x86-64), SSE2 (the
// x86-64 baseline) and AVX2. Callers keep the kernel PickKernel gives in a
// static, so each is chosen once:
//
//   static const Kernel kernel =
//       framework::PickKernel(EDGETRIANGLE_KERNELS(RowScalar, RowSse2, RowAvx2));
//
// A function without an SSE2 or AVX2 version names the next lower one in
// its place.
namespace edgetriangle::framework {

// The processor and the system run 256-bit integer vectors. Safe before
// static constructors have run.
bool HasAvx2() noexcept;

template <class Kernel>
Kernel PickKernel(Kernel scalar, Kernel sse2, Kernel avx2) noexcept
{
#if defined(__x86_64__)
    return HasAvx2() ? avx2 : sse2;
#else
    (void)sse2;
    (void)avx2;
    return scalar;
#endif
}

}  // namespace edgetriangle::framework

// The x86 versions are named only where they are compiled.
#if defined(__x86_64__)
#define EDGETRIANGLE_KERNELS(scalar, sse2, avx2) scalar, sse2, avx2
#else
#define EDGETRIANGLE_KERNELS(scalar, sse2, avx2) scalar, scalar, scalar
#endif
