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

void bitReverse (int n, int* ip, double* a)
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

// Sizes below 64 points run the scalar passes above; larger ones the vector kernels below, two
// complex values (four doubles) to a vector.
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
void realForwardStep (int n, double* a, int nc, const double* c) noexcept
{
    realStepBody<true> (n, a, nc, c);
}

// The inverse of realForwardStep; it also conjugates the data for the complex pass.
void realInverseStep (int n, double* a, int nc, const double* c) noexcept
{
    a[1] = -a[1];
    realStepBody<false> (n, a, nc, c);
    a[(n >> 1) + 1] = -a[(n >> 1) + 1];
}

// Samples in and spectrum out, converted between float and double.
void widen (double* a, const float* data, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        a[i] = (double) data[i];
}

// The input converted and put into bit-reversed order in one pass (the permutation is its own
// inverse, so the table serves for reading).
void widenReversed (double* a, const float* data, const int* order, size_t half) noexcept
{
    for (size_t i = 0; i < half; ++i)
    {
        const auto from = 2 * (size_t) order[i];
        a[2 * i] = (double) data[from];
        a[2 * i + 1] = (double) data[from + 1];
    }
}

void unpack (const double* a, float* re, float* im, size_t half) noexcept
{
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }
}

void pack (double* a, const float* re, const float* im, size_t half) noexcept
{
    for (size_t k = 0; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }
}

void narrow (float* data, const double* a, size_t n, double scale) noexcept
{
    for (size_t i = 0; i < n; ++i)
        data[i] = (float) (a[i] * scale);
}

const bool useAvx2Fma = vector::hasAvx2Fma();

// The butterfly passes of the complex transform on bit-reversed data. With conjugateOutput
// the result is conjugated, which with conjugated input gives the transform of the
// opposite sign.
void complexPasses (int n, double* a, const double* w, bool conjugateOutput)
{
    int l = 2;

    if (n > 8)
    {
        radix4Pass (n, 2, a, w);
        l = 8;

        while ((l << 2) < n)
        {
            radix4Pass (n, l, a, w);
            l <<= 2;
        }
    }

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
            realForwardStep (n, a, nc, w + nw);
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
            realInverseStep (n, a, nc, w + nw);
            bitReverse (n, ip + 2, a);
            complexPasses (n, a, w, true);
        }
        else if (n == 4)
        {
            complexPasses (n, a, w, false);
        }
    }
}

//==============================================================================
// From 64 points on, the transforms take a faster route through the same arithmetic. The twiddles
// of every pass are laid out once per size in the order and the form the vector kernels read them;
// the first two radix-4 passes run as one, over blocks of sixteen complex values held in
// registers, and read their input straight from its bit-reversed places; and the real-data step
// runs in the same sweep as the conversion to or from float. The inverse conjugates its result on
// the way out.
constexpr size_t vectorRouteSize = 64;

typedef double Double2 __attribute__ ((vector_size (16)));
typedef float Float4 __attribute__ ((vector_size (16)));

// One complex value in both halves of a vector.
QUELVO_KERNEL_BODY Double4 loadBoth (const double* p) noexcept
{
    Double2 v;
    __builtin_memcpy (&v, p, sizeof (v));
    return __builtin_shufflevector (v, v, 0, 1, 0, 1);
}

// A pair of groups of the first pass: 24 doubles, the Twiddles4 as they are.
QUELVO_KERNEL_BODY Twiddles4 pairTwiddles (const double* p) noexcept
{
    return { load4 (p), load4 (p + 4), load4 (p + 8), load4 (p + 12), load4 (p + 16), load4 (p + 20) };
}

// A group of a later pass: 12 doubles, each part's value for one complex value.
QUELVO_KERNEL_BODY Twiddles4 groupTwiddles (const double* p) noexcept
{
    return { loadBoth (p), loadBoth (p + 2), loadBoth (p + 4), loadBoth (p + 6), loadBoth (p + 8), loadBoth (p + 10) };
}

// The first pass's pairs of groups, then every later pass's groups in turn, for n doubles.
std::vector<double> passTwiddlesFor (int n, const double* w)
{
    std::vector<double> table;
    const auto append = [&table] (const Twiddles4& t, int lanes)
    {
        for (const auto* part : { &t.w1r, &t.w1i, &t.w2r, &t.w2i, &t.w3r, &t.w3i })
            for (int i = 0; i < lanes; ++i)
                table.push_back ((*part)[i]);
    };

    forEachGroupPair (n, 2, w, [&] (int, const Twiddles& t, const Twiddles& u)
                      { append (twiddlesOf (t, u), 4); });

    for (int l = 8; (l << 2) < n; l <<= 2)
        forEachGroupPair (n, l, w, [&] (int, const Twiddles& t, const Twiddles& u)
                          {
            append (twiddlesOf (t, t), 2);
            append (twiddlesOf (u, u), 2); });

    return table;
}

// The real-data step's rotations of bins q = 0..n/4 - 1: the real parts at 2q and 2q + 1 of the
// first half, the imaginary parts at the same places of the second, signed for the forward step.
std::vector<double> realTwiddlesFor (int n, const double* c)
{
    const int nc = n >> 2;
    std::vector<double> table ((size_t) n, 0.0);
    for (int q = 1; q < nc; ++q)
    {
        table[(size_t) (2 * q)] = table[(size_t) (2 * q + 1)] = 0.5 - c[nc - q];
        table[(size_t) (n / 2 + 2 * q)] = -c[q];
        table[(size_t) (n / 2 + 2 * q + 1)] = c[q];
    }
    return table;
}

struct VectorTables
{
    const double* passes;
    const double* real;
    const int* order;
};

constexpr int sharedLineOrderSize = 16384;

// The first two passes (spans of one and of four complex values) in one sweep: each block of
// sixteen complex values holds two pairs of groups of the first pass and one group of the second.
// The data is read from its bit-reversed places, so no pass of its own puts it there: source (c, d)
// gives the complex values c and d of the input. The sixteen places of a block are its first one's
// place plus the reversed four lowest bits, which step by a sixteenth of the values.
template <typename Source>
QUELVO_KERNEL_BODY void firstTwoPassesBody (int n, double* a, const Source& source, const int* order, const double* pairTable, const double* groupTable) noexcept
{
    const ptrdiff_t s = n >> 5;
    const auto run = [=, &source] (int block)
    {
        const int b = block << 5;
        const double* const pairs = pairTable + 48 * block;
        Double4 r[8];
        const ptrdiff_t first = order[b >> 1];
        for (int h = 0; h < 2; ++h)
        {
            const ptrdiff_t c = first + h * s;
            auto x0 = source (c, c + 2 * s), x1 = source (c + 8 * s, c + 10 * s), x2 = source (c + 4 * s, c + 6 * s), x3 = source (c + 12 * s, c + 14 * s);
            butterfly4 (x0, x1, x2, x3, pairTwiddles (pairs + 24 * h));
            r[4 * h] = lowHalves (x0, x1);
            r[4 * h + 1] = lowHalves (x2, x3);
            r[4 * h + 2] = highHalves (x0, x1);
            r[4 * h + 3] = highHalves (x2, x3);
        }

        const auto t = groupTwiddles (groupTable + 12 * block);
        butterfly4 (r[0], r[2], r[4], r[6], t);
        butterfly4 (r[1], r[3], r[5], r[7], t);

        for (int i = 0; i < 8; ++i)
            store4 (a + b + 4 * i, r[i]);
    };

    const int blocks = n >> 5;
    if (n < sharedLineOrderSize)
    {
        for (int block = 0; block < blocks; ++block)
            run (block);
        return;
    }

    // The k-th value of a cache line of the input belongs to the block k eighths of the transform
    // on (k with its bits reversed): once the input no longer fits in the level-1 cache, blocks
    // that share lines run one after another, so that each line comes from the outer caches once.
    const int eighth = blocks >> 3;
    for (int block = 0; block < eighth; ++block)
        for (int k : { 0, 4, 2, 6, 1, 5, 3, 7 })
            run (block + k * eighth);
}

// A radix-4 butterfly whose twiddles are all 1.
QUELVO_KERNEL_BODY void butterfly4 (Double4& x0, Double4& x1, Double4& x2, Double4& x3) noexcept
{
    const auto s0 = x0 + x1, d0 = x0 - x1, s1 = x2 + x3, d1 = x2 - x3;
    const auto id1 = timesI (d1);
    x0 = s0 + s1;
    x2 = s0 - s1;
    x1 = d0 + id1;
    x3 = d0 - id1;
}

// Where the last pass puts its results: back into the work area (forward), or scaled and
// conjugated into the output samples (inverse).
struct InPlace
{
    double* a;
    QUELVO_KERNEL_BODY void operator() (int at, Double4 v) const noexcept { store4 (a + at, v); }
};

struct ConjugatedOut
{
    float* data;
    Double4 scale;
    QUELVO_KERNEL_BODY void operator() (int at, Double4 v) const noexcept
    {
        const auto f = __builtin_convertvector(v * scale, Float4);
        __builtin_memcpy (data + at, &f, sizeof (f));
    }
};

// The last pass alone: radix 4 without twiddles, or radix 2.
template <typename Sink>
QUELVO_KERNEL_BODY void closingPassBody (int n, int l, const double* a, const Sink& out) noexcept
{
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 4)
        {
            auto x0 = load4 (a + j), x1 = load4 (a + j + l), x2 = load4 (a + j + 2 * l), x3 = load4 (a + j + 3 * l);
            butterfly4 (x0, x1, x2, x3);
            out (j, x0);
            out (j + l, x1);
            out (j + 2 * l, x2);
            out (j + 3 * l, x3);
        }
    }
    else
    {
        for (int j = 0; j < l; j += 4)
        {
            const auto x0 = load4 (a + j), x1 = load4 (a + j + l);
            out (j, x0 + x1);
            out (j + l, x0 - x1);
        }
    }
}

// The last radix-4 pass, when the radix-2 pass follows it, together with that pass: its two
// groups (the first without twiddles) side by side, and the radix-2 step pairing their outputs.
template <typename Sink>
QUELVO_KERNEL_BODY void lastTwoPassesBody (int n, int l, const double* a, const double* groups, const Sink& out) noexcept
{
    const auto t = groupTwiddles (groups + 12);
    const int h = n >> 1;
    const double* const b = a + h;

    for (int j = 0; j < l; j += 4)
    {
        auto x0 = load4 (a + j), x1 = load4 (a + j + l), x2 = load4 (a + j + 2 * l), x3 = load4 (a + j + 3 * l);
        auto y0 = load4 (b + j), y1 = load4 (b + j + l), y2 = load4 (b + j + 2 * l), y3 = load4 (b + j + 3 * l);
        butterfly4 (x0, x1, x2, x3);
        butterfly4 (y0, y1, y2, y3, t);
        out (j, x0 + y0);
        out (h + j, x0 - y0);
        out (j + l, x1 + y1);
        out (h + j + l, x1 - y1);
        out (j + 2 * l, x2 + y2);
        out (h + j + 2 * l, x2 - y2);
        out (j + 3 * l, x3 + y3);
        out (h + j + 3 * l, x3 - y3);
    }
}

// The last two radix-4 passes together, when the last one closes the transform: the four groups
// of the first (the first group without twiddles), then the butterflies without twiddles across them.
// Its sixteen streams sit at multiples of the span apart; from 4 kB on they would all fall into the
// same sets of the level-1 cache, so larger transforms run the two passes one after the other.
constexpr int radix16Span = 256;

template <typename Sink>
QUELVO_KERNEL_BODY void lastRadix16Body (int n, int l, const double* a, const double* groups, const Sink& out) noexcept
{
    const auto t1 = groupTwiddles (groups + 12), t2 = groupTwiddles (groups + 24), t3 = groupTwiddles (groups + 36);
    const int quarter = n >> 2;

    for (int j = 0; j < l; j += 4)
    {
        Double4 x[4][4];
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 4; ++k)
                x[g][k] = load4 (a + g * quarter + j + k * l);

        butterfly4 (x[0][0], x[0][1], x[0][2], x[0][3]);
        butterfly4 (x[1][0], x[1][1], x[1][2], x[1][3], t1);
        butterfly4 (x[2][0], x[2][1], x[2][2], x[2][3], t2);
        butterfly4 (x[3][0], x[3][1], x[3][2], x[3][3], t3);

        for (int k = 0; k < 4; ++k)
        {
            butterfly4 (x[0][k], x[1][k], x[2][k], x[3][k]);
            for (int g = 0; g < 4; ++g)
                out (g * quarter + j + k * l, x[g][k]);
        }
    }
}

template <typename Source, typename Sink>
QUELVO_KERNEL_BODY void vectorPassesBody (int n, double* a, const Source& source, const int* order, const double* table, const Sink& out) noexcept
{
    const double* groups = table + 3 * n / 2;
    firstTwoPassesBody (n, a, source, order, table, groups);
    groups += 3 * n / 8;

    int l = 32;
    for (; (l << 2) < n; l <<= 2)
    {
        if ((l << 3) == n)
            return lastTwoPassesBody (n, l, a, groups, out);
        if ((l << 4) == n && l <= radix16Span)
            return lastRadix16Body (n, l, a, groups, out);

        for (int at = 0; at < n; at += l << 2, groups += 12)
            vectorGroup (a, at, l, groupTwiddles (groups));
    }

    closingPassBody (n, l, a, out);
}

// Bins q, q + 1 (front) and their mirror images h - q, h - q - 1 (back, in that order) through
// the forward real-data step; the results come back in the same order.
QUELVO_KERNEL_BODY void forwardPair (Double4 front, Double4 back, const double* real, int n, int q, Double4& frontOut, Double4& backOut) noexcept
{
    const Double4 alternate { -1.0, 1.0, -1.0, 1.0 };
    const auto wr = load4 (real + 2 * q);
    const auto wi = load4 (real + n / 2 + 2 * q);
    const auto x = front + back * alternate;
    const auto y = rotate (x, wr, wi);
    frontOut = front - y;
    backOut = back - y * alternate;
}

// Four bins in memory order (two vectors) as floats, the imaginary parts negated.
// With mirrored, lo holds bins p + 3, p + 2 and hi bins p + 1, p.
template <bool mirrored>
QUELVO_KERNEL_BODY void storeBins (float* re, float* im, Double4 lo, Double4 hi) noexcept
{
    const auto f0 = __builtin_convertvector(lo, Float4), f1 = __builtin_convertvector(hi, Float4);
    Float4 r, i;
    if constexpr (mirrored)
    {
        r = __builtin_shufflevector (f1, f0, 2, 0, 6, 4);
        i = -__builtin_shufflevector (f1, f0, 3, 1, 7, 5);
    }
    else
    {
        r = __builtin_shufflevector (f0, f1, 0, 2, 4, 6);
        i = -__builtin_shufflevector (f0, f1, 1, 3, 5, 7);
    }
    __builtin_memcpy (re, &r, sizeof (r));
    __builtin_memcpy (im, &i, sizeof (i));
}

// Four floats to four doubles. GCC 12 splits the generic conversion in two halves even for AVX,
// so the AVX2 build names its instruction; the kernels that use it are flattened into their
// AVX2 entry, where it can be inlined.
struct GenericWiden
{
    static QUELVO_KERNEL_BODY Double4 widen (Float4 x) noexcept { return __builtin_convertvector(x, Double4); }
};

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
struct Avx2Widen
{
    QUELVO_AVX2_FMA static inline Double4 widen (Float4 x) noexcept { return __builtin_ia32_cvtps2pd256 (x); }
};
    #define QUELVO_FLATTEN __attribute__ ((flatten))
#else
using Avx2Widen = GenericWiden;
    #define QUELVO_FLATTEN
#endif

// Four bins from floats as the spectrum holds them: bins p, p + 1 in lo and p + 2, p + 3 in hi,
// or, for the mirror images, p + 3, p + 2 in lo and p + 1, p in hi.
template <typename Widen, bool mirrored>
QUELVO_KERNEL_BODY void loadBins (const float* re, const float* im, Double4& lo, Double4& hi) noexcept
{
    Float4 r, i;
    __builtin_memcpy (&r, re, sizeof (r));
    __builtin_memcpy (&i, im, sizeof (i));
    if constexpr (mirrored)
    {
        lo = Widen::widen (__builtin_shufflevector (r, i, 3, 7, 2, 6));
        hi = Widen::widen (__builtin_shufflevector (r, i, 1, 5, 0, 4));
    }
    else
    {
        lo = Widen::widen (__builtin_shufflevector (r, i, 0, 4, 1, 5));
        hi = Widen::widen (__builtin_shufflevector (r, i, 2, 6, 3, 7));
    }
}

// The inverse step on bins q, q + 1 and their mirror images h - q, h - q - 1 (in that order), as
// the spectrum holds them: Ooura's form with the signs of the imaginary parts folded in. The
// mirror images go out in memory order.
QUELVO_KERNEL_BODY void inversePair (Double4 front, Double4 back, const double* real, int n, int q, Double4& frontOut, Double4& backOut) noexcept
{
    const Double4 alternate { -1.0, 1.0, -1.0, 1.0 };
    const auto wr = load4 (real + 2 * q);
    const auto wi = load4 (real + n / 2 + 2 * q);
    const auto z = front * alternate + back;
    const auto y = wr * z - wi * swapParts (z);
    frontOut = front - y * alternate;
    backOut = swapHalves (back - y);
}

// The forward real-data step on the complex pass's result in a, written out as float bins.
QUELVO_KERNEL_BODY void realForwardOutBody (int n, const double* a, const double* real, float* re, float* im) noexcept
{
    const int half = n >> 1, nc = n >> 2;
    int q = 1;

    for (; q + 3 < nc; q += 4)
    {
        Double4 f0, b0, f1, b1;
        forwardPair (load4 (a + 2 * q), swapHalves (load4 (a + n - 2 * q - 2)), real, n, q, f0, b0);
        forwardPair (load4 (a + 2 * q + 4), swapHalves (load4 (a + n - 2 * q - 6)), real, n, q + 2, f1, b1);
        storeBins<false> (re + q, im + q, f0, f1);
        storeBins<true> (re + half - q - 3, im + half - q - 3, b0, b1);
    }

    for (; q < nc; ++q)
    {
        const int j = 2 * q, k = n - j;
        const double wkr = real[j], wki = real[half + j + 1];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr - wki * xi;
        const double yi = wkr * xi + wki * xr;
        re[q] = (float) (a[j] - yr);
        im[q] = (float) -(a[j + 1] - yi);
        re[half - q] = (float) (a[k] + yr);
        im[half - q] = (float) -(a[k + 1] - yi);
    }
}

// The inverse real-data step on float bins, written to b in the natural order.
template <typename Widen>
QUELVO_KERNEL_BODY void realInverseInBody (int n, const float* re, const float* im, const double* real, double* b) noexcept
{
    const int half = n >> 1, nc = n >> 2;
    int q = 1;

    for (; q + 3 < nc; q += 4)
    {
        Double4 front0, front1, back0, back1;
        loadBins<Widen, false> (re + q, im + q, front0, front1);
        loadBins<Widen, true> (re + half - q - 3, im + half - q - 3, back0, back1);

        Double4 f0, b0, f1, b1;
        inversePair (front0, back0, real, n, q, f0, b0);
        inversePair (front1, back1, real, n, q + 2, f1, b1);

        store4 (b + 2 * q, f0);
        store4 (b + 2 * q + 4, f1);
        store4 (b + n - 2 * q - 2, b0);
        store4 (b + n - 2 * q - 6, b1);
    }

    for (; q < nc; ++q)
    {
        const int j = 2 * q;
        const double wkr = real[j], wki = real[half + j + 1];
        const double ar = re[q], ai = -(double) im[q], br = re[half - q], bi = -(double) im[half - q];
        const double xr = ar - br;
        const double xi = ai + bi;
        const double yr = wkr * xr + wki * xi;
        const double yi = wkr * xi - wki * xr;
        b[j] = ar - yr;
        b[j + 1] = yi - ai;
        b[n - j] = br + yr;
        b[n - j + 1] = yi - bi;
    }
}

// Two complex values of the first pass's input, from doubles or from float samples.
struct DoubleSource
{
    const double* b;

    QUELVO_KERNEL_BODY Double4 operator() (ptrdiff_t c, ptrdiff_t d) const noexcept
    {
        Double2 x, y;
        __builtin_memcpy (&x, b + 2 * c, sizeof (x));
        __builtin_memcpy (&y, b + 2 * d, sizeof (y));
        return __builtin_shufflevector (x, y, 0, 1, 2, 3);
    }
};

template <typename Widen>
struct FloatSource
{
    const float* data;

    QUELVO_KERNEL_BODY Double4 operator() (ptrdiff_t c, ptrdiff_t d) const noexcept
    {
        double x, y;
        __builtin_memcpy (&x, data + 2 * c, sizeof (x));
        __builtin_memcpy (&y, data + 2 * d, sizeof (y));
        const Double2 both { x, y };
        Float4 f;
        __builtin_memcpy (&f, &both, sizeof (f));
        return Widen::widen (f);
    }
};

template <typename Widen>
QUELVO_KERNEL_BODY void vectorForwardBody (int n, const float* data, double* a, const VectorTables& t, float* re, float* im) noexcept
{
    const int half = n >> 1, nc = n >> 2;
    vectorPassesBody (n, a, FloatSource<Widen> { data }, t.order, t.passes, InPlace { a });
    realForwardOutBody (n, a, t.real, re, im);

    re[0] = (float) (a[0] + a[1]);
    re[half] = (float) (a[0] - a[1]);
    re[nc] = (float) a[half];
    im[nc] = (float) -a[half + 1];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

template <typename Widen>
QUELVO_KERNEL_BODY void vectorInverseBody (int n, float* data, const float* re, const float* im, double* a, double* b, const VectorTables& t) noexcept
{
    const int half = n >> 1, nc = n >> 2;
    realInverseInBody<Widen> (n, re, im, t.real, b);

    // Bins 0 and n/4, which the step leaves alone but for the packed Nyquist term and the signs.
    const double first = 0.5 * ((double) re[0] - (double) re[half]);
    b[0] = (double) re[0] - first;
    b[1] = -first;
    b[half] = re[nc];
    b[half + 1] = im[nc];

    const double scale = 2.0 / (double) n;
    vectorPassesBody (n, a, DoubleSource { b }, t.order, t.passes, ConjugatedOut { data, Double4 { scale, -scale, scale, -scale } });
}

QUELVO_AVX2_FMA QUELVO_FLATTEN void vectorForwardAvx2 (int n, const float* data, double* a, const VectorTables& t, float* re, float* im) noexcept { vectorForwardBody<Avx2Widen> (n, data, a, t, re, im); }
QUELVO_AVX2_FMA QUELVO_FLATTEN void vectorInverseAvx2 (int n, float* data, const float* re, const float* im, double* a, double* b, const VectorTables& t) noexcept { vectorInverseBody<Avx2Widen> (n, data, re, im, a, b, t); }
void vectorForwardGeneric (int n, const float* data, double* a, const VectorTables& t, float* re, float* im) noexcept { vectorForwardBody<GenericWiden> (n, data, a, t, re, im); }
void vectorInverseGeneric (int n, float* data, const float* re, const float* im, double* a, double* b, const VectorTables& t) noexcept { vectorInverseBody<GenericWiden> (n, data, re, im, a, b, t); }

const auto vectorForward = useAvx2Fma ? vectorForwardAvx2 : vectorForwardGeneric;
const auto vectorInverse = useAvx2Fma ? vectorInverseAvx2 : vectorInverseGeneric;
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

    if (n >= vectorRouteSize)
    {
        passTwiddles = passTwiddlesFor ((int) n, trigTable.data());
        realTwiddles = realTwiddlesFor ((int) n, trigTable.data() + quarter);
        inverseWork.assign (n, 0.0);
    }
    else
    {
        passTwiddles.clear();
        realTwiddles.clear();
        inverseWork.clear();
    }
}

void OouraFFT::forward (const float* data, float* re, float* im)
{
    const auto n = size;
    auto* const a = work.data();

    if (n >= vectorRouteSize)
    {
        vectorForward ((int) n, data, a, { passTwiddles.data(), realTwiddles.data(), reversedOrder.data() }, re, im);
        return;
    }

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

    if (n >= vectorRouteSize)
    {
        vectorInverse ((int) n, data, re, im, a, inverseWork.data(), { passTwiddles.data(), realTwiddles.data(), reversedOrder.data() });
        return;
    }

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
