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

// One radix-4 pass on butterflies of span l; with l = 2 it is the first pass. The twiddles
// come from the bit-reversed table in pairs of groups, the second of each pair turned by
// a quarter circle.
QUELVO_VECTOR_CLONES void radix4Pass (int n, int l, double* a, const double* w)
{
    const int m = l << 2;

    for (int j = 0; j < l; j += 2)
        butterfly (a, j, l);

    const double c = w[2]; // cos (pi / 4)
    const Twiddles eighth { c, c, 0.0, 1.0, -c, c };
    for (int j = m; j < l + m; j += 2)
        butterfly (a, j, l, eighth);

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
        for (int j = k; j < l + k; j += 2)
            butterfly (a, j, l, first);

        wk1r = w[k2 + 2];
        wk1i = w[k2 + 3];
        const Twiddles second { wk1r, wk1i, -wk2i, wk2r, wk1r - 2 * wk2r * wk1i, 2 * wk2r * wk1r - wk1i };
        for (int j = k + m; j < l + (k + m); j += 2)
            butterfly (a, j, l, second);
    }
}

// The butterfly passes of the complex transform on bit-reversed data. With conjugateOutput
// the result is conjugated, which with conjugated input gives the transform of the
// opposite sign.
QUELVO_VECTOR_CLONES void complexPasses (int n, double* a, const double* w, bool conjugateOutput)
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

// Separates the spectrum of the real input from the half-size complex transform.
QUELVO_VECTOR_CLONES void realForwardStep (int n, double* a, int nc, const double* c)
{
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;

    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr - wki * xi;
        const double yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[k] += yr;
        a[k + 1] -= yi;
    }
}

// The inverse of realForwardStep; it also conjugates the data for the complex pass.
QUELVO_VECTOR_CLONES void realInverseStep (int n, double* a, int nc, const double* c)
{
    a[1] = -a[1];
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;

    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr + wki * xi;
        const double yi = wkr * xi - wki * xr;
        a[j] -= yr;
        a[j + 1] = yi - a[j + 1];
        a[k] += yr;
        a[k + 1] = yi - a[k + 1];
    }

    a[m + 1] = -a[m + 1];
}

// Ooura's rdft: direction +1 forward, -1 inverse (which returns n/2 times the signal).
void realTransform (int n, int direction, double* a, int* ip, double* w)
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
            bitReverse (n, ip + 2, a);
            complexPasses (n, a, w, false);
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
}

void OouraFFT::forward (const float* data, float* re, float* im)
{
    const auto n = size;
    auto* const a = work.data();

    for (size_t i = 0; i < n; ++i)
        a[i] = (double) data[i];

    realTransform ((int) n, +1, a, indexTable.data(), trigTable.data());

    const auto half = n / 2;
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }

    re[half] = (float) a[1];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void OouraFFT::inverse (float* data, const float* re, const float* im)
{
    const auto n = size;
    const auto half = n / 2;
    auto* const a = work.data();

    for (size_t k = 0; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }

    a[1] = (double) re[half];

    realTransform ((int) n, -1, a, indexTable.data(), trigTable.data());

    const double scale = 2.0 / (double) n;
    for (size_t i = 0; i < n; ++i)
        data[i] = (float) (a[i] * scale);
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
