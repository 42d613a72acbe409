/*
 * Picks a tanh kernel whose results equal std::tanh bit for bit on this machine. The candidates
 * are listed once, fastest first, according to what the build and the CPU offer. exactTanhKernel
 * then walks that list, runs each candidate on the same pseudo-random arguments and keeps the
 * first with no differing bit. The plain std::tanh loop closes the list and is the fallback. List
 * and choice both live in function-local statics, so the references handed out stay valid and
 * later calls do no probing.
 */
#include "ExactTanh.h"

#include "TanhLanes.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define AURVEL_TANH_SSE2 1
#else
#define AURVEL_TANH_SSE2 0
#endif

namespace aurvel
{

#if AURVEL_TANH_AVX2
// Defined in ExactTanhAvx2.cpp, compiled for AVX2 and FMA; only called once the CPU has both.
void tanhAvx2Rounded (double* values, int count) noexcept;
void tanhAvx2Fused (double* values, int count) noexcept;
#endif

namespace
{
bool cpuHasAvx2AndFma() noexcept
{
#if AURVEL_TANH_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

#if AURVEL_TANH_SSE2
// Two lanes, every multiply-add rounded twice, as the library's baseline build computes them.
struct Sse2Ops
{
    using V = __m128d;

    static V set (double x) noexcept { return _mm_set1_pd (x); }
    static V add (V a, V b) noexcept { return _mm_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm_mul_pd (a, b); }
    static V div (V a, V b) noexcept { return _mm_div_pd (a, b); }
    static V mulAdd (V a, V b, V c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
    static V mulSub (V a, V b, V c) noexcept { return _mm_sub_pd (_mm_mul_pd (a, b), c); }
    static V negMulAdd (V a, V b, V c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
    static V abs (V a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
    static V negate (V a) noexcept { return _mm_xor_pd (a, _mm_set1_pd (-0.0)); }
    static V signOf (V a) noexcept { return _mm_and_pd (a, _mm_set1_pd (-0.0)); }
    static V orBits (V a, V b) noexcept { return _mm_or_pd (a, b); }
    static V andBits (V a, V b) noexcept { return _mm_and_pd (a, b); }
    static V xorBits (V a, V b) noexcept { return _mm_xor_pd (a, b); }
    static V less (V a, V b) noexcept { return _mm_cmplt_pd (a, b); }
    static V lessOrEqual (V a, V b) noexcept { return _mm_cmple_pd (a, b); }
    static V greater (V a, V b) noexcept { return _mm_cmpgt_pd (a, b); }
    static V greaterOrEqual (V a, V b) noexcept { return _mm_cmpge_pd (a, b); }
    static V equal (V a, V b) noexcept { return _mm_cmpeq_pd (a, b); }
    static V select (V mask, V a, V b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
    // Goes through 32-bit integers, so it holds only for lanes whose truncated value fits an int:
    // -2.7 gives -2.
    static V truncate (V a) noexcept { return _mm_cvtepi32_pd (_mm_cvttpd_epi32 (a)); }

    // Multiplies y by 2^k by adding k straight into the exponent field: y = 1.5 with k = 3 gives
    // 12. Nothing handles a zero y or an exponent leaving the normal range, so both y and the
    // result must be normal numbers.
    static V scale (V y, V k) noexcept
    {
        const __m128i shift =
            _mm_slli_epi64 (_mm_castpd_si128 (_mm_add_pd (k, _mm_set1_pd (tanhlanes::integerBits))), 52);
        return _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (y), shift));
    }

    // Builds a power of two from an exponent that already includes the bias: 1023 gives 1.0 and
    // 1026 gives 8.0.
    static V exponentOf (V biased) noexcept
    {
        return _mm_castsi128_pd (
            _mm_slli_epi64 (_mm_castpd_si128 (_mm_add_pd (biased, _mm_set1_pd (tanhlanes::integerBits))), 52));
    }
};

void tanhSse2 (double* values, int count) noexcept
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
        _mm_storeu_pd (values + i, tanhlanes::tanh<Sse2Ops> (_mm_loadu_pd (values + i)));
    // An odd count leaves one value, which is loaded alone with a zero upper lane so that nothing
    // past the array is read or written.
    if (i < count)
        values[i] = _mm_cvtsd_f64 (tanhlanes::tanh<Sse2Ops> (_mm_set_sd (values[i])));
}
#endif

bool sameBits (double a, double b) noexcept
{
    // Comparing with == would let +0 pass for -0, so the bytes are compared instead.
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

// Dense over the range where the library switches between its formulas, and beyond both ends.
bool agreesWithLibrary (TanhKernel kernel) noexcept
{
    constexpr int probeLength = 256;
    double probe[probeLength];
    // A fixed seed makes the probe the same on each run.
    std::uint64_t seed = 0x2545f4914f6cdd1dull;
    for (int round = 0; round < 48; ++round)
    {
        for (int i = 0; i < probeLength; ++i)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The top 53 bits become a fraction in [0, 1), which the next lines stretch to [-span,
            // span).
            const double unit = (double) (seed >> 11) * 0x1p-53;
            const double span = round % 4 == 0 ? 30.0 : round % 4 == 1 ? 3.0 : round % 4 == 2 ? 1.0 : 0.4;
            probe[i] = (2.0 * unit - 1.0) * span;
        }
        double result[probeLength];
        // The kernel overwrites its input, and the arguments are still needed for std::tanh.
        std::memcpy (result, probe, sizeof probe);
        kernel (result, probeLength);
        for (int i = 0; i < probeLength; ++i)
            if (!sameBits (result[i], std::tanh (probe[i])))
                return false;
    }
    return true;
}

const TanhKernelInfo* buildKernelList() noexcept
{
    // Room for four kernels and the null entry that ends the list; another kernel needs a larger
    // array.
    static TanhKernelInfo list[5]{};
    int n = 0;
#if AURVEL_TANH_AVX2
    if (cpuHasAvx2AndFma())
    {
        list[n++] = {"avx2-fused", &tanhAvx2Fused};
        list[n++] = {"avx2", &tanhAvx2Rounded};
    }
#endif
#if AURVEL_TANH_SSE2
    list[n++] = {"sse2", &tanhSse2};
#endif
    list[n++] = {"std", &tanhOneByOne};
    list[n] = {nullptr, nullptr};
    return list;
}
} // namespace

void tanhOneByOne (double* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::tanh (values[i]);
}

const TanhKernelInfo* availableTanhKernels() noexcept
{
    static const TanhKernelInfo* const list = buildKernelList();
    return list;
}

const TanhKernelInfo& exactTanhKernel() noexcept
{
    static const TanhKernelInfo& chosen = []() -> const TanhKernelInfo&
    {
        const TanhKernelInfo* k = availableTanhKernels();
        // Stops on the last real entry, the std loop, which is returned without a probe because it
        // is the reference itself.
        for (; k[1].run != nullptr; ++k)
            if (agreesWithLibrary (k->run))
                return *k;
        return *k;
    }();
    return chosen;
}

} // namespace aurvel
