#include "engine/convolution/AudioFFT.h"
#include "engine/convolution/VectorClones.h"

#include <cmath>

namespace wexel
{
namespace details
{
namespace
{
// Ooura's real FFT. The complex transform works on n/2 interleaved (re, im) pairs: a
// bit-reversal permutation followed by radix-4 butterflies, with a radix-2 step last when
// log2 (n/2) is odd. The real transform packs the real input as n/2 complex values, runs
// the complex transform and untangles the two half-size spectra in one more pass. Its sign
// convention is e^(+i): the forward result holds R[k] = sum a[j] cos (2 pi j k / n) and
// I[k] = sum a[j] sin (2 pi j k / n), with R[n/2] packed into a[1].

QUELVO_VECTOR_CLONES void bitReverse (int n, int* ip, double* a)
{
    ip[0] = 0;
    int l = n;
    int m = 1;

    while ((m << 3) < l)
    {
        l >>= 1;
        for (int j = 0; j < m; ++j)
            ip[m + j] = ip[j] + l;
        m <<= 1;
    }

    const int m2 = 2 * m;

    auto swapPair = [a] (int p, int q)
    {
        const double xr = a[p];
        const double xi = a[p + 1];
        a[p] = a[q];
        a[p + 1] = a[q + 1];
        a[q] = xr;
        a[q + 1] = xi;
    };

    if ((m << 3) == l)
    {
        for (int k = 0; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swapPair (j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapPair (j1, k1);
                j1 += m2;
                k1 -= m2;
                swapPair (j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapPair (j1, k1);
            }

            const int j1 = 2 * k + m2 + ip[k];
            swapPair (j1, j1 + m2);
        }
    }
    else
    {
        for (int k = 1; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                const int j1 = 2 * j + ip[k];
                const int k1 = 2 * k + ip[j];
                swapPair (j1, k1);
                swapPair (j1 + m2, k1 + m2);
            }
        }
    }
}

void makeTwiddles (int nw, int* ip, double* w)
{
    ip[0] = nw;
    ip[1] = 1;

    if (nw > 2)
    {
        const int nwh = nw >> 1;
        const double delta = std::atan (1.0) / nwh;
        w[0] = 1;
        w[1] = 0;
        w[nwh] = std::cos (delta * nwh);
        w[nwh + 1] = w[nwh];

        if (nwh > 2)
        {
            for (int j = 2; j < nwh; j += 2)
            {
                const double x = std::cos (delta * j);
                const double y = std::sin (delta * j);
                w[j] = x;
                w[j + 1] = y;
                w[nw - j] = y;
                w[nw - j + 1] = x;
            }

            bitReverse (nw, ip + 2, w);
        }
    }
}

void makeRealTable (int nc, int* ip, double* c)
{
    ip[1] = nc;

    if (nc > 1)
    {
        const int nch = nc >> 1;
        const double delta = std::atan (1.0) / nch;
        c[0] = std::cos (delta * nch);
        c[nch] = 0.5 * c[0];

        for (int j = 1; j < nch; ++j)
        {
            c[j] = 0.5 * std::cos (delta * j);
            c[nc - j] = 0.5 * std::sin (delta * j);
        }
    }
}

// The twiddle factors of the upper three outputs of a radix-4 butterfly.
struct Twiddles
{
    double w1r, w1i, w2r, w2i, w3r, w3i;
};

// One radix-4 butterfly on the complex values at j, j + l, j + 2l and j + 3l (l counts doubles).
inline void butterfly (double* a, int j, int l)
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const double x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
    const double x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
    const double x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
    const double x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
    a[j] = x0r + x2r;
    a[j + 1] = x0i + x2i;
    a[j2] = x0r - x2r;
    a[j2 + 1] = x0i - x2i;
    a[j1] = x1r - x3i;
    a[j1 + 1] = x1i + x3r;
    a[j3] = x1r + x3i;
    a[j3 + 1] = x1i - x3r;
}

inline void butterfly (double* a, int j, int l, const Twiddles& t)
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const double x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
    const double x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
    const double x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
    const double x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
    a[j] = x0r + x2r;
    a[j + 1] = x0i + x2i;

    const double yr = x0r - x2r, yi = x0i - x2i;
    a[j2] = t.w2r * yr - t.w2i * yi;
    a[j2 + 1] = t.w2r * yi + t.w2i * yr;

    const double ur = x1r - x3i, ui = x1i + x3r;
    a[j1] = t.w1r * ur - t.w1i * ui;
    a[j1 + 1] = t.w1r * ui + t.w1i * ur;

    const double vr = x1r + x3i, vi = x1i - x3r;
    a[j3] = t.w3r * vr - t.w3i * vi;
    a[j3 + 1] = t.w3r * vi + t.w3i * vr;
}

// The groups of one radix-4 pass on butterflies of span l, in pairs: run (at, t, u) is called
// for the group at `at` with twiddles t and its partner at `at` + 4l with u. The twiddles come from
// the bit-reversed table, the second of each pair turned by a quarter circle; the first pair is
// the group without twiddles and the one turned by an eighth.
template <typename Run>
QUELVO_KERNEL_BODY void forEachGroupPair (int n, int l, const double* w, Run&& run) noexcept
{
    const int m = l << 2;
    const double c = w[2]; // cos (pi / 4)
    run (0, Twiddles { 1.0, 0.0, 1.0, 0.0, 1.0, 0.0 }, Twiddles { c, c, 0.0, 1.0, -c, c });

    int k1 = 0;
    const int m2 = 2 * m;
    for (int k = m2; k < n; k += m2)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1];
        const double wk2i = w[k1 + 1];

        double wk1r = w[k2];
        double wk1i = w[k2 + 1];
        const Twiddles first { wk1r, wk1i, wk2r, wk2i, wk1r - 2 * wk2i * wk1i, 2 * wk2i * wk1r - wk1i };

        wk1r = w[k2 + 2];
        wk1i = w[k2 + 3];
        const Twiddles second { wk1r, wk1i, -wk2i, wk2r, wk1r - 2 * wk2r * wk1i, 2 * wk2r * wk1r - wk1i };
        run (k, first, second);
    }
}

// One radix-4 pass on butterflies of span l; with l = 2 it is the first pass.
void radix4Pass (int n, int l, double* a, const double* w) noexcept
{
    const int m = l << 2;
    forEachGroupPair (n, l, w, [a, l, m] (int at, const Twiddles& t, const Twiddles& u)
                      {
        for (int j = at; j < l + at; j += 2)
        {
            if (at == 0)
                butterfly (a, j, l);
            else
                butterfly (a, j, l, t);
        }

        for (int j = at + m; j < l + at + m; j += 2)
            butterfly (a, j, l, u); });
}

// The same pass on two complex values at once (four doubles to a vector): contiguous butterflies
// of one group when a group holds two or more, otherwise the butterflies of two groups side by
// side, each with its own twiddles.
using vector::Double4;
using vector::load4;
using vector::store4;
typedef long long Long4 __attribute__ ((vector_size (32)));

// (re, im) to (im, re), for both complex values.
QUELVO_KERNEL_BODY Double4 swapParts (Double4 v) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (v, v, 1, 0, 3, 2);
#else
    return __builtin_shuffle (v, Long4 { 1, 0, 3, 2 });
#endif
}

// i x (re, im) = (-im, re), for both complex values.
QUELVO_KERNEL_BODY Double4 timesI (Double4 v) noexcept
{
    return swapParts (v) * Double4 { -1.0, 1.0, -1.0, 1.0 };
}

// Twiddles as the multiply wants them: the imaginary parts carry the sign of i's real part.
struct Twiddles4
{
    Double4 w1r, w1i, w2r, w2i, w3r, w3i;
};

QUELVO_KERNEL_BODY Twiddles4 twiddlesOf (const Twiddles& a, const Twiddles& b) noexcept
{
    Twiddles4 t;
    t.w1r = Double4 { a.w1r, a.w1r, b.w1r, b.w1r };
    t.w1i = Double4 { -a.w1i, a.w1i, -b.w1i, b.w1i };
    t.w2r = Double4 { a.w2r, a.w2r, b.w2r, b.w2r };
    t.w2i = Double4 { -a.w2i, a.w2i, -b.w2i, b.w2i };
    t.w3r = Double4 { a.w3r, a.w3r, b.w3r, b.w3r };
    t.w3i = Double4 { -a.w3i, a.w3i, -b.w3i, b.w3i };
    return t;
}

// w x y for both complex values, with w's imaginary parts signed as in Twiddles4.
QUELVO_KERNEL_BODY Double4 rotate (Double4 y, Double4 wr, Double4 signedWi) noexcept
{
    return wr * y + signedWi * swapParts (y);
}

QUELVO_KERNEL_BODY void butterfly4 (Double4& x0, Double4& x1, Double4& x2, Double4& x3, const Twiddles4& t) noexcept
{
    const auto s0 = x0 + x1, d0 = x0 - x1, s1 = x2 + x3, d1 = x2 - x3;
    const auto id1 = timesI (d1);
    x0 = s0 + s1;
    x2 = rotate (s0 - s1, t.w2r, t.w2i);
    x1 = rotate (d0 + id1, t.w1r, t.w1i);
    x3 = rotate (d0 - id1, t.w3r, t.w3i);
}

QUELVO_KERNEL_BODY void vectorGroup (double* a, int first, int l, const Twiddles4& t) noexcept
{
    for (int j = first; j < first + l; j += 4)
    {
        auto x0 = load4 (a + j), x1 = load4 (a + j + l), x2 = load4 (a + j + 2 * l), x3 = load4 (a + j + 3 * l);
        butterfly4 (x0, x1, x2, x3, t);
        store4 (a + j, x0);
        store4 (a + j + l, x1);
        store4 (a + j + 2 * l, x2);
        store4 (a + j + 3 * l, x3);
    }
}

QUELVO_KERNEL_BODY Double4 lowHalves (Double4 a, Double4 b) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (a, b, 0, 1, 4, 5);
#else
    return __builtin_shuffle (a, b, Long4 { 0, 1, 4, 5 });
#endif
}

QUELVO_KERNEL_BODY Double4 highHalves (Double4 a, Double4 b) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (a, b, 2, 3, 6, 7);
#else
    return __builtin_shuffle (a, b, Long4 { 2, 3, 6, 7 });
#endif
}

// Groups of one butterfly (span 2) come in neighbours, j and j + 8, that fill sixteen doubles:
// the two butterflies side by side, each with its own twiddles.
QUELVO_KERNEL_BODY void vectorPair (double* a, int j, const Twiddles4& t) noexcept
{
    const auto v0 = load4 (a + j), v1 = load4 (a + j + 4), v2 = load4 (a + j + 8), v3 = load4 (a + j + 12);
    auto x0 = lowHalves (v0, v2), x1 = highHalves (v0, v2), x2 = lowHalves (v1, v3), x3 = highHalves (v1, v3);
    butterfly4 (x0, x1, x2, x3, t);
    store4 (a + j, lowHalves (x0, x1));
    store4 (a + j + 4, lowHalves (x2, x3));
    store4 (a + j + 8, highHalves (x0, x1));
    store4 (a + j + 12, highHalves (x2, x3));
}

QUELVO_KERNEL_BODY void radix4PassBody (int n, int l, double* a, const double* w) noexcept
{
    const int m = l << 2;
    forEachGroupPair (n, l, w, [a, l, m] (int at, const Twiddles& t, const Twiddles& u)
                      {
        if (l >= 4)
        {
            vectorGroup (a, at, l, twiddlesOf (t, t));
            vectorGroup (a, at + m, l, twiddlesOf (u, u));
        }
        else
        {
            vectorPair (a, at, twiddlesOf (t, u)); // m is 8 here
        } });
}

// The real-data steps two bins at a time: bins j and j + 1 from the front, with their mirror
// images n - j and n - j - 2 from the back (swapped into the same order). Their table step is
// always 1 (the table has n / 4 entries), so the sines run forwards and the cosines back.
QUELVO_KERNEL_BODY Double4 swapHalves (Double4 v) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (v, v, 2, 3, 0, 1);
#else
    return __builtin_shuffle (v, Long4 { 2, 3, 0, 1 });
#endif
}

template <bool forward>
QUELVO_KERNEL_BODY void realStepBody (int n, double* a, int nc, const double* c) noexcept
{
    const int m = n >> 1;
    const Double4 alternate { -1.0, 1.0, -1.0, 1.0 };
    int j = 2, kk = 1;

    for (; j + 2 < m; j += 4, kk += 2)
    {
        const int k = n - j;
        const auto front = load4 (a + j);
        const auto back = swapHalves (load4 (a + k - 2));
        const Double4 wr { 0.5 - c[nc - kk], 0.5 - c[nc - kk], 0.5 - c[nc - kk - 1], 0.5 - c[nc - kk - 1] };
        const Double4 wi { c[kk], c[kk], c[kk + 1], c[kk + 1] };
        const auto x = front + back * alternate;

        if constexpr (forward)
        {
            const auto y = rotate (x, wr, wi * alternate);
            store4 (a + j, front - y);
            store4 (a + k - 2, swapHalves (back - y * alternate));
        }
        else
        {
            const auto y = rotate (x, wr, -wi * alternate);
            store4 (a + j, y * alternate - front * alternate);
            store4 (a + k - 2, swapHalves (y - back * alternate));
        }
    }

    for (; j < m; j += 2, ++kk)
    {
        const int k = n - j;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];

        if constexpr (forward)
        {
            const double yr = wkr * xr - wki * xi;
            const double yi = wkr * xi + wki * xr;
            a[j] -= yr;
            a[j + 1] -= yi;
            a[k] += yr;
            a[k + 1] -= yi;
        }
        else
        {
            const double yr = wkr * xr + wki * xi;
            const double yi = wkr * xi - wki * xr;
            a[j] -= yr;
            a[j + 1] = yi - a[j + 1];
            a[k] += yr;
            a[k + 1] = yi - a[k + 1];
        }
    }
}

// Separates the spectrum of the real input from the half-size complex transform.
QUELVO_KERNEL_BODY void realForwardStepBody (int n, double* a, int nc, const double* c) noexcept
{
    realStepBody<true> (n, a, nc, c);
}

// The inverse of realForwardStep; it also conjugates the data for the complex pass.
QUELVO_KERNEL_BODY void realInverseStepBody (int n, double* a, int nc, const double* c) noexcept
{
    a[1] = -a[1];
    realStepBody<false> (n, a, nc, c);
    a[(n >> 1) + 1] = -a[(n >> 1) + 1];
}

QUELVO_AVX2_FMA void realForwardStepAvx2 (int n, double* a, int nc, const double* c) noexcept { realForwardStepBody (n, a, nc, c); }
QUELVO_AVX2_FMA void realInverseStepAvx2 (int n, double* a, int nc, const double* c) noexcept { realInverseStepBody (n, a, nc, c); }
void realForwardStepGeneric (int n, double* a, int nc, const double* c) noexcept { realForwardStepBody (n, a, nc, c); }
void realInverseStepGeneric (int n, double* a, int nc, const double* c) noexcept { realInverseStepBody (n, a, nc, c); }

// Samples in and spectrum out, converted between float and double.
QUELVO_KERNEL_BODY void widenBody (double* a, const float* data, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        a[i] = (double) data[i];
}

// The input converted and put into bit-reversed order in one pass (the permutation is its own
// inverse, so the table serves for reading).
QUELVO_KERNEL_BODY void widenReversedBody (double* a, const float* data, const int* order, size_t half) noexcept
{
    for (size_t i = 0; i < half; ++i)
    {
        const auto from = 2 * (size_t) order[i];
        a[2 * i] = (double) data[from];
        a[2 * i + 1] = (double) data[from + 1];
    }
}

QUELVO_KERNEL_BODY void unpackBody (const double* a, float* re, float* im, size_t half) noexcept
{
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }
}

QUELVO_KERNEL_BODY void packBody (double* a, const float* re, const float* im, size_t half) noexcept
{
    for (size_t k = 0; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }
}

QUELVO_KERNEL_BODY void narrowBody (float* data, const double* a, size_t n, double scale) noexcept
{
    for (size_t i = 0; i < n; ++i)
        data[i] = (float) (a[i] * scale);
}

QUELVO_AVX2_FMA void widenAvx2 (double* a, const float* data, size_t n) noexcept { widenBody (a, data, n); }
QUELVO_AVX2_FMA void widenReversedAvx2 (double* a, const float* data, const int* order, size_t half) noexcept { widenReversedBody (a, data, order, half); }
void widenReversedGeneric (double* a, const float* data, const int* order, size_t half) noexcept { widenReversedBody (a, data, order, half); }
QUELVO_AVX2_FMA void unpackAvx2 (const double* a, float* re, float* im, size_t half) noexcept { unpackBody (a, re, im, half); }
QUELVO_AVX2_FMA void packAvx2 (double* a, const float* re, const float* im, size_t half) noexcept { packBody (a, re, im, half); }
QUELVO_AVX2_FMA void narrowAvx2 (float* data, const double* a, size_t n, double scale) noexcept { narrowBody (data, a, n, scale); }
void widenGeneric (double* a, const float* data, size_t n) noexcept { widenBody (a, data, n); }
void unpackGeneric (const double* a, float* re, float* im, size_t half) noexcept { unpackBody (a, re, im, half); }
void packGeneric (double* a, const float* re, const float* im, size_t half) noexcept { packBody (a, re, im, half); }
void narrowGeneric (float* data, const double* a, size_t n, double scale) noexcept { narrowBody (data, a, n, scale); }

QUELVO_AVX2_FMA void radix4PassAvx2 (int n, int l, double* a, const double* w) noexcept { radix4PassBody (n, l, a, w); }

const bool useAvx2Fma = vector::hasAvx2Fma();
const auto widen = useAvx2Fma ? widenAvx2 : widenGeneric;
const auto widenReversed = useAvx2Fma ? widenReversedAvx2 : widenReversedGeneric;
const auto unpack = useAvx2Fma ? unpackAvx2 : unpackGeneric;
const auto pack = useAvx2Fma ? packAvx2 : packGeneric;
const auto narrow = useAvx2Fma ? narrowAvx2 : narrowGeneric;

// The butterfly passes of the complex transform on bit-reversed data. With conjugateOutput
// the result is conjugated, which with conjugated input gives the transform of the
// opposite sign.
// The last pass (radix 4 without twiddles, or radix 2) and the conjugation, two complex values
// at a time; l is at least 4 whenever n is above 8.
QUELVO_KERNEL_BODY void lastPassBody (int n, int l, double* a, bool conjugateOutput) noexcept
{
    const Twiddles none { 1.0, 0.0, 1.0, 0.0, 1.0, 0.0 };

    if ((l << 2) == n)
    {
        vectorGroup (a, 0, l, twiddlesOf (none, none));
    }
    else
    {
        for (int j = 0; j < l; j += 4)
        {
            const auto x0 = load4 (a + j), x1 = load4 (a + j + l);
            store4 (a + j, x0 + x1);
            store4 (a + j + l, x0 - x1);
        }
    }

    if (conjugateOutput)
        for (int i = 0; i < n; i += 4)
            store4 (a + i, load4 (a + i) * Double4 { 1.0, -1.0, 1.0, -1.0 });
}

QUELVO_AVX2_FMA void lastPassAvx2 (int n, int l, double* a, bool conjugateOutput) noexcept { lastPassBody (n, l, a, conjugateOutput); }

QUELVO_VECTOR_CLONES void complexPasses (int n, double* a, const double* w, bool conjugateOutput)
{
    int l = 2;

    const auto pass = useAvx2Fma ? radix4PassAvx2 : radix4Pass;

    if (n > 8)
    {
        pass (n, 2, a, w);
        l = 8;

        while ((l << 2) < n)
        {
            pass (n, l, a, w);
            l <<= 2;
        }
    }

    if (useAvx2Fma && n > 8)
        return lastPassAvx2 (n, l, a, conjugateOutput);

    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
            butterfly (a, j, l);
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const double x0r = a[j] - a[j1];
            const double x0i = a[j + 1] - a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] += a[j1 + 1];
            a[j1] = x0r;
            a[j1 + 1] = x0i;
        }
    }

    if (conjugateOutput)
        for (int i = 1; i < n; i += 2)
            a[i] = -a[i];
}

// Ooura's rdft: direction +1 forward, -1 inverse (which returns n/2 times the signal).
void realTransform (int n, int direction, double* a, int* ip, double* w, bool inputInBitReversedOrder = false)
{
    int nw = ip[0];
    if (n > (nw << 2))
    {
        nw = n >> 2;
        makeTwiddles (nw, ip, w);
    }

    int nc = ip[1];
    if (n > (nc << 2))
    {
        nc = n >> 2;
        makeRealTable (nc, ip, w + nw);
    }

    if (direction >= 0)
    {
        if (n > 4)
        {
            if (! inputInBitReversedOrder)
                bitReverse (n, ip + 2, a);
            complexPasses (n, a, w, false);
            jassert (4 * nc == n); // the real step's table walks in steps of one
            (useAvx2Fma ? realForwardStepAvx2 : realForwardStepGeneric) (n, a, nc, w + nw);
        }
        else if (n == 4)
        {
            complexPasses (n, a, w, false);
        }

        const double xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    }
    else
    {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];

        if (n > 4)
        {
            jassert (4 * nc == n);
            (useAvx2Fma ? realInverseStepAvx2 : realInverseStepGeneric) (n, a, nc, w + nw);
            bitReverse (n, ip + 2, a);
            complexPasses (n, a, w, true);
        }
        else if (n == 4)
        {
            complexPasses (n, a, w, false);
        }
    }
}
} // namespace

void OouraFFT::setSize (size_t n)
{
    if (n == size)
        return;

    indexTable.assign (2 + (size_t) std::sqrt ((double) n), 0);
    trigTable.assign (n / 2, 0.0);
    work.assign (n, 0.0);
    size = n;

    const int quarter = (int) (n / 4);
    makeTwiddles (quarter, indexTable.data(), trigTable.data());
    makeRealTable (quarter, indexTable.data(), trigTable.data() + quarter);

    // The order the complex pass wants its n / 2 values in: each index with its bits reversed.
    const auto half = n / 2;
    int bits = 0;
    while (((size_t) 1 << bits) < half)
        ++bits;

    reversedOrder.assign (half, 0);
    for (size_t i = 0; i < half; ++i)
    {
        size_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversedOrder[i] = (int) r;
    }
}

void OouraFFT::forward (const float* data, float* re, float* im)
{
    const auto n = size;
    auto* const a = work.data();

    if (n > 4 && reversedOrder.size() == n / 2)
    {
        widenReversed (a, data, reversedOrder.data(), n / 2);
        realTransform ((int) n, +1, a, indexTable.data(), trigTable.data(), true);
    }
    else
    {
        widen (a, data, n);
        realTransform ((int) n, +1, a, indexTable.data(), trigTable.data());
    }

    const auto half = n / 2;
    unpack (a, re, im, half);

    re[half] = (float) a[1];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void OouraFFT::inverse (float* data, const float* re, const float* im)
{
    const auto n = size;
    const auto half = n / 2;
    auto* const a = work.data();

    pack (a, re, im, half);
    a[1] = (double) re[half];

    realTransform ((int) n, -1, a, indexTable.data(), trigTable.data());

    narrow (data, a, n, 2.0 / (double) n);
}

std::unique_ptr<AudioFFTImpl> createFFT()
{
    return std::make_unique<OouraFFT>();
}
} // namespace details

AudioFFT::AudioFFT()
    : impl (details::createFFT())
{
}
} // namespace wexel
