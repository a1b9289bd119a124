#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "edgetriangle/imagelib/Fft.h"

// The Stockham stages, written once over a vector of Lanes elements and
// compiled by each kernel file with its own instruction set. Everything
// here has internal linkage, so the linker never mixes copies compiled
// for different processors.
namespace edgetriangle::imagelib::fft::detail {
namespace {

typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

template <class R, class T, int Lanes>
struct VecOps {
    using Type = T;
    static T Load(const R* p) noexcept
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(R* p, T v) noexcept { std::memcpy(p, &v, sizeof v); }
    // A scalar operand is broadcast to every lane.
    static T Splat(R d) noexcept { return T{} + d; }
};

// Lanes elements of R in one register.
template <class R, int Lanes>
struct Vec;

template <class R>
struct Vec<R, 1> {
    using Type = R;
    static R Load(const R* p) noexcept { return *p; }
    static void Store(R* p, R v) noexcept { *p = v; }
    static R Splat(R d) noexcept { return d; }
};
template <>
struct Vec<double, 2> : VecOps<double, Double2, 2> {};
template <>
struct Vec<double, 4> : VecOps<double, Double4, 4> {};
template <>
struct Vec<float, 4> : VecOps<float, Float4, 4> {};
template <>
struct Vec<float, 8> : VecOps<float, Float8, 8> {};

// The radix rows of one butterfly, step elements apart in the real and
// the imaginary plane. One base and one step keep the pointers in
// registers where radix pointers per plane would not fit.
template <class P>
struct Rows {
    P* r;
    P* i;
    std::ptrdiff_t step;
    P* Re(int k) const noexcept { return r + k * step; }
    P* Im(int k) const noexcept { return i + k * step; }
};

template <class R, int L, bool Twiddled>
inline void Butterfly2(const Rows<const R>& a, const Rows<R>& y, const R* wr, const R* wi,
                       std::ptrdiff_t length) noexcept
{
    using V = Vec<R, L>;
    using T = typename V::Type;
    const T w1r = V::Splat(wr[0]), w1i = V::Splat(wi[0]);
    for (std::ptrdiff_t l = 0; l < length; l += L) {
        const T ar = V::Load(a.Re(0) + l), ai = V::Load(a.Im(0) + l);
        const T br = V::Load(a.Re(1) + l), bi = V::Load(a.Im(1) + l);
        const T dr = ar - br, di = ai - bi;
        V::Store(y.Re(0) + l, ar + br);
        V::Store(y.Im(0) + l, ai + bi);
        if constexpr (Twiddled) {
            V::Store(y.Re(1) + l, dr * w1r - di * w1i);
            V::Store(y.Im(1) + l, dr * w1i + di * w1r);
        } else {
            V::Store(y.Re(1) + l, dr);
            V::Store(y.Im(1) + l, di);
        }
    }
}

template <class R, int L, bool Twiddled>
inline void Butterfly3(const Rows<const R>& a, const Rows<R>& y, const R* wr, const R* wi,
                       std::ptrdiff_t length) noexcept
{
    using V = Vec<R, L>;
    using T = typename V::Type;
    const T half = V::Splat(static_cast<R>(0.5));
    const T k = V::Splat(static_cast<R>(0.86602540378443864676));  // sin(2 pi / 3)
    const T w1r = V::Splat(wr[0]), w1i = V::Splat(wi[0]);
    const T w2r = V::Splat(wr[1]), w2i = V::Splat(wi[1]);
    for (std::ptrdiff_t l = 0; l < length; l += L) {
        const T a0r = V::Load(a.Re(0) + l), a0i = V::Load(a.Im(0) + l);
        const T a1r = V::Load(a.Re(1) + l), a1i = V::Load(a.Im(1) + l);
        const T a2r = V::Load(a.Re(2) + l), a2i = V::Load(a.Im(2) + l);
        const T sr = a1r + a2r, si = a1i + a2i;
        const T dr = a1r - a2r, di = a1i - a2i;
        const T mr = a0r - half * sr, mi = a0i - half * si;
        const T c1r = mr + k * di, c1i = mi - k * dr;
        const T c2r = mr - k * di, c2i = mi + k * dr;
        V::Store(y.Re(0) + l, a0r + sr);
        V::Store(y.Im(0) + l, a0i + si);
        if constexpr (Twiddled) {
            V::Store(y.Re(1) + l, c1r * w1r - c1i * w1i);
            V::Store(y.Im(1) + l, c1r * w1i + c1i * w1r);
            V::Store(y.Re(2) + l, c2r * w2r - c2i * w2i);
            V::Store(y.Im(2) + l, c2r * w2i + c2i * w2r);
        } else {
            V::Store(y.Re(1) + l, c1r);
            V::Store(y.Im(1) + l, c1i);
            V::Store(y.Re(2) + l, c2r);
            V::Store(y.Im(2) + l, c2i);
        }
    }
}

template <class R, int L, bool Twiddled>
inline void Butterfly4(const Rows<const R>& a, const Rows<R>& y, const R* wr, const R* wi,
                       std::ptrdiff_t length) noexcept
{
    using V = Vec<R, L>;
    using T = typename V::Type;
    const T w1r = V::Splat(wr[0]), w1i = V::Splat(wi[0]);
    const T w2r = V::Splat(wr[1]), w2i = V::Splat(wi[1]);
    const T w3r = V::Splat(wr[2]), w3i = V::Splat(wi[2]);
    for (std::ptrdiff_t l = 0; l < length; l += L) {
        const T a0r = V::Load(a.Re(0) + l), a0i = V::Load(a.Im(0) + l);
        const T a1r = V::Load(a.Re(1) + l), a1i = V::Load(a.Im(1) + l);
        const T a2r = V::Load(a.Re(2) + l), a2i = V::Load(a.Im(2) + l);
        const T a3r = V::Load(a.Re(3) + l), a3i = V::Load(a.Im(3) + l);
        const T t0r = a0r + a2r, t0i = a0i + a2i;
        const T t1r = a0r - a2r, t1i = a0i - a2i;
        const T t2r = a1r + a3r, t2i = a1i + a3i;
        const T t3r = a1r - a3r, t3i = a1i - a3i;
        const T c1r = t1r + t3i, c1i = t1i - t3r;
        const T c2r = t0r - t2r, c2i = t0i - t2i;
        const T c3r = t1r - t3i, c3i = t1i + t3r;
        V::Store(y.Re(0) + l, t0r + t2r);
        V::Store(y.Im(0) + l, t0i + t2i);
        if constexpr (Twiddled) {
            V::Store(y.Re(1) + l, c1r * w1r - c1i * w1i);
            V::Store(y.Im(1) + l, c1r * w1i + c1i * w1r);
            V::Store(y.Re(2) + l, c2r * w2r - c2i * w2i);
            V::Store(y.Im(2) + l, c2r * w2i + c2i * w2r);
            V::Store(y.Re(3) + l, c3r * w3r - c3i * w3i);
            V::Store(y.Im(3) + l, c3r * w3i + c3i * w3r);
        } else {
            V::Store(y.Re(1) + l, c1r);
            V::Store(y.Im(1) + l, c1i);
            V::Store(y.Re(2) + l, c2r);
            V::Store(y.Im(2) + l, c2i);
            V::Store(y.Re(3) + l, c3r);
            V::Store(y.Im(3) + l, c3i);
        }
    }
}

template <class R, int L, bool Twiddled>
inline void Butterfly5(const Rows<const R>& a, const Rows<R>& y, const R* wr, const R* wi,
                       std::ptrdiff_t length) noexcept
{
    using V = Vec<R, L>;
    using T = typename V::Type;
    const T cos1 = V::Splat(static_cast<R>(0.30901699437494742410));   // cos(2 pi / 5)
    const T cos2 = V::Splat(static_cast<R>(-0.80901699437494742410));  // cos(4 pi / 5)
    const T sin1 = V::Splat(static_cast<R>(0.95105651629515357212));   // sin(2 pi / 5)
    const T sin2 = V::Splat(static_cast<R>(0.58778525229247312917));   // sin(4 pi / 5)
    T w[4][2];
    for (int j = 0; j < 4; ++j) {
        w[j][0] = V::Splat(wr[j]);
        w[j][1] = V::Splat(wi[j]);
    }
    for (std::ptrdiff_t l = 0; l < length; l += L) {
        const T a0r = V::Load(a.Re(0) + l), a0i = V::Load(a.Im(0) + l);
        const T a1r = V::Load(a.Re(1) + l), a1i = V::Load(a.Im(1) + l);
        const T a2r = V::Load(a.Re(2) + l), a2i = V::Load(a.Im(2) + l);
        const T a3r = V::Load(a.Re(3) + l), a3i = V::Load(a.Im(3) + l);
        const T a4r = V::Load(a.Re(4) + l), a4i = V::Load(a.Im(4) + l);
        const T s1r = a1r + a4r, s1i = a1i + a4i, d1r = a1r - a4r, d1i = a1i - a4i;
        const T s2r = a2r + a3r, s2i = a2i + a3i, d2r = a2r - a3r, d2i = a2i - a3i;
        const T m1r = a0r + cos1 * s1r + cos2 * s2r, m1i = a0i + cos1 * s1i + cos2 * s2i;
        const T m2r = a0r + cos2 * s1r + cos1 * s2r, m2i = a0i + cos2 * s1i + cos1 * s2i;
        // c1 = m1 - i e1, c4 = m1 + i e1; c2 = m2 - i e2, c3 = m2 + i e2.
        const T e1r = sin1 * d1r + sin2 * d2r, e1i = sin1 * d1i + sin2 * d2i;
        const T e2r = sin2 * d1r - sin1 * d2r, e2i = sin2 * d1i - sin1 * d2i;
        T c[4][2] = {{m1r + e1i, m1i - e1r},
                     {m2r + e2i, m2i - e2r},
                     {m2r - e2i, m2i + e2r},
                     {m1r - e1i, m1i + e1r}};
        V::Store(y.Re(0) + l, a0r + s1r + s2r);
        V::Store(y.Im(0) + l, a0i + s1i + s2i);
        for (int j = 0; j < 4; ++j) {
            if constexpr (Twiddled) {
                V::Store(y.Re(j + 1) + l, c[j][0] * w[j][0] - c[j][1] * w[j][1]);
                V::Store(y.Im(j + 1) + l, c[j][0] * w[j][1] + c[j][1] * w[j][0]);
            } else {
                V::Store(y.Re(j + 1) + l, c[j][0]);
                V::Store(y.Im(j + 1) + l, c[j][1]);
            }
        }
    }
}

// Two radix-4 butterflies over the even and the odd inputs, joined by
// w8^k = exp(-2 pi i k / 8).
template <class R, int L, bool Twiddled>
inline void Butterfly8(const Rows<const R>& a, const Rows<R>& y, const R* wr, const R* wi,
                       std::ptrdiff_t length) noexcept
{
    using V = Vec<R, L>;
    using T = typename V::Type;
    const T h = V::Splat(static_cast<R>(0.70710678118654752440));  // 1 / sqrt(2)
    T w[7][2];
    for (int j = 0; j < 7; ++j) {
        w[j][0] = V::Splat(wr[j]);
        w[j][1] = V::Splat(wi[j]);
    }
    for (std::ptrdiff_t l = 0; l < length; l += L) {
        T e[4][2], o[4][2];
        {
            const T a0r = V::Load(a.Re(0) + l), a0i = V::Load(a.Im(0) + l);
            const T a2r = V::Load(a.Re(2) + l), a2i = V::Load(a.Im(2) + l);
            const T a4r = V::Load(a.Re(4) + l), a4i = V::Load(a.Im(4) + l);
            const T a6r = V::Load(a.Re(6) + l), a6i = V::Load(a.Im(6) + l);
            const T t0r = a0r + a4r, t0i = a0i + a4i, t1r = a0r - a4r, t1i = a0i - a4i;
            const T t2r = a2r + a6r, t2i = a2i + a6i, t3r = a2r - a6r, t3i = a2i - a6i;
            e[0][0] = t0r + t2r, e[0][1] = t0i + t2i;
            e[1][0] = t1r + t3i, e[1][1] = t1i - t3r;
            e[2][0] = t0r - t2r, e[2][1] = t0i - t2i;
            e[3][0] = t1r - t3i, e[3][1] = t1i + t3r;
        }
        {
            const T a1r = V::Load(a.Re(1) + l), a1i = V::Load(a.Im(1) + l);
            const T a3r = V::Load(a.Re(3) + l), a3i = V::Load(a.Im(3) + l);
            const T a5r = V::Load(a.Re(5) + l), a5i = V::Load(a.Im(5) + l);
            const T a7r = V::Load(a.Re(7) + l), a7i = V::Load(a.Im(7) + l);
            const T t0r = a1r + a5r, t0i = a1i + a5i, t1r = a1r - a5r, t1i = a1i - a5i;
            const T t2r = a3r + a7r, t2i = a3i + a7i, t3r = a3r - a7r, t3i = a3i - a7i;
            o[0][0] = t0r + t2r, o[0][1] = t0i + t2i;
            const T o1r = t1r + t3i, o1i = t1i - t3r;
            o[2][0] = t0i - t2i, o[2][1] = t2r - t0r;  // times -i
            const T o3r = t1r - t3i, o3i = t1i + t3r;
            o[1][0] = h * (o1r + o1i), o[1][1] = h * (o1i - o1r);
            o[3][0] = h * (o3i - o3r), o[3][1] = -h * (o3r + o3i);
        }
        T c[8][2];
        for (int k = 0; k < 4; ++k) {
            c[k][0] = e[k][0] + o[k][0], c[k][1] = e[k][1] + o[k][1];
            c[k + 4][0] = e[k][0] - o[k][0], c[k + 4][1] = e[k][1] - o[k][1];
        }
        V::Store(y.Re(0) + l, c[0][0]);
        V::Store(y.Im(0) + l, c[0][1]);
        for (int j = 1; j < 8; ++j) {
            if constexpr (Twiddled) {
                V::Store(y.Re(j) + l, c[j][0] * w[j - 1][0] - c[j][1] * w[j - 1][1]);
                V::Store(y.Im(j) + l, c[j][0] * w[j - 1][1] + c[j][1] * w[j - 1][0]);
            } else {
                V::Store(y.Re(j) + l, c[j][0]);
                V::Store(y.Im(j) + l, c[j][1]);
            }
        }
    }
}

template <class R, int L, int Radix, bool Twiddled>
inline void Butterfly(const Rows<const R>& a, const Rows<R>& y, const R* wr, const R* wi,
                      std::ptrdiff_t length) noexcept
{
    if constexpr (Radix == 2) Butterfly2<R, L, Twiddled>(a, y, wr, wi, length);
    if constexpr (Radix == 3) Butterfly3<R, L, Twiddled>(a, y, wr, wi, length);
    if constexpr (Radix == 4) Butterfly4<R, L, Twiddled>(a, y, wr, wi, length);
    if constexpr (Radix == 5) Butterfly5<R, L, Twiddled>(a, y, wr, wi, length);
    if constexpr (Radix == 8) Butterfly8<R, L, Twiddled>(a, y, wr, wi, length);
}

// One stage: for every p and q, the radix-point DFT of the elements
// q + s (p + k m) goes, twiddled by w^(j p), to element q + s (r p + j).
// Elements are kStrip lanes apart, so the s elements of one p form one
// contiguous row.
// Only the first `rows` of the s elements of each p when rows < s.
template <class R, int L, int Radix>
void RunStage(const Stage<R>& st, const R* xr, const R* xi, R* yr, R* yi, std::ptrdiff_t rows) noexcept
{
    const std::ptrdiff_t m = st.n / Radix;
    const std::ptrdiff_t s = st.s;
    const std::ptrdiff_t length = std::min(s, rows) * kStrip;
    for (std::ptrdiff_t p = 0; p < m; ++p) {
        const R* wr = st.twiddleRe.data() + p * (Radix - 1);
        const R* wi = st.twiddleIm.data() + p * (Radix - 1);
        const std::ptrdiff_t in = s * p * kStrip;
        const std::ptrdiff_t out = s * Radix * p * kStrip;
        const Rows<const R> a{xr + in, xi + in, s * m * kStrip};
        const Rows<R> y{yr + out, yi + out, s * kStrip};
        if (p == 0)
            Butterfly<R, L, Radix, false>(a, y, wr, wi, length);
        else
            Butterfly<R, L, Radix, true>(a, y, wr, wi, length);
    }
}

// Outputs from `rows` on are left unspecified where that saves work: the
// last stage (m = 1) writes element s k + q from q alone, so it runs for
// q < rows only.
template <class R, int L>
void ForwardStrips(const BasicPlan<R>& plan, R* re, R* im, int strips, R* scratch, int rows) noexcept
{
    const auto& stages = plan.Stages();
    const std::size_t count = stages.size();
    if (count == 0) return;
    const std::ptrdiff_t block = static_cast<std::ptrdiff_t>(plan.Length()) * kStrip;
    R* spare[2][2] = {{scratch, scratch + block}, {scratch + 2 * block, scratch + 3 * block}};
    for (int strip = 0; strip < strips; ++strip) {
        R* ar = re + strip * block;
        R* ai = im + strip * block;
        // The first stage reads the strip and the last writes it back; the
        // others alternate between two scratch blocks. A single stage cannot
        // work in place, so it goes through scratch.
        const R* fromR = ar;
        const R* fromI = ai;
        for (std::size_t t = 0; t < count; ++t) {
            const bool last = t + 1 == count && count > 1;
            R* toR = last ? ar : spare[t & 1][0];
            R* toI = last ? ai : spare[t & 1][1];
            const std::ptrdiff_t q = last ? std::max(rows, 1) : stages[t].s;
            switch (stages[t].radix) {
            case 2: RunStage<R, L, 2>(stages[t], fromR, fromI, toR, toI, q); break;
            case 3: RunStage<R, L, 3>(stages[t], fromR, fromI, toR, toI, q); break;
            case 4: RunStage<R, L, 4>(stages[t], fromR, fromI, toR, toI, q); break;
            case 8: RunStage<R, L, 8>(stages[t], fromR, fromI, toR, toI, q); break;
            default: RunStage<R, L, 5>(stages[t], fromR, fromI, toR, toI, q); break;
            }
            fromR = toR;
            fromI = toI;
        }
        if (count == 1) {
            std::memcpy(ar, spare[0][0], sizeof(R) * block);
            std::memcpy(ai, spare[0][1], sizeof(R) * block);
        }
    }
}

}  // namespace
}  // namespace edgetriangle::imagelib::fft::detail
