#include "ExactMath.h"

#include "CpuFeatures.h"

#include "ExpLanes.h"
#include "TanhLanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define AURVEL_MATH_SSE2 1
#else
#define AURVEL_MATH_SSE2 0
#endif

namespace aurvel
{
#if AURVEL_AVX_KERNELS
// Defined in ExactMathAvx2.cpp, compiled for AVX2 and FMA; only called once the CPU has both.
void tanhAvx2Rounded (double* values, int count) noexcept;
void tanhAvx2Fused (double* values, int count) noexcept;
bool expAvx2Rounded (double* values, int count) noexcept;
bool expAvx2Fused (double* values, int count) noexcept;
#endif

namespace explanes
{
const std::uint64_t table[256] = {
    0x0000000000000000ull, 0x3ff0000000000000ull, 0x3c9b3b4f1a88bf6eull, 0x3feff63da9fb3335ull, 0xbc7160139cd8dc5dull,
    0x3fefec9a3e778061ull, 0xbc905e7a108766d1ull, 0x3fefe315e86e7f85ull, 0x3c8cd2523567f613ull, 0x3fefd9b0d3158574ull,
    0xbc8bce8023f98efaull, 0x3fefd06b29ddf6deull, 0x3c60f74e61e6c861ull, 0x3fefc74518759bc8ull, 0x3c90a3e45b33d399ull,
    0x3fefbe3ecac6f383ull, 0x3c979aa65d837b6dull, 0x3fefb5586cf9890full, 0x3c8eb51a92fdeffcull, 0x3fefac922b7247f7ull,
    0x3c3ebe3d702f9cd1ull, 0x3fefa3ec32d3d1a2ull, 0xbc6a033489906e0bull, 0x3fef9b66affed31bull, 0xbc9556522a2fbd0eull,
    0x3fef9301d0125b51ull, 0xbc5080ef8c4eea55ull, 0x3fef8abdc06c31ccull, 0xbc91c923b9d5f416ull, 0x3fef829aaea92de0ull,
    0x3c80d3e3e95c55afull, 0x3fef7a98c8a58e51ull, 0xbc801b15eaa59348ull, 0x3fef72b83c7d517bull, 0xbc8f1ff055de323dull,
    0x3fef6af9388c8deaull, 0x3c8b898c3f1353bfull, 0x3fef635beb6fcb75ull, 0xbc96d99c7611eb26ull, 0x3fef5be084045cd4ull,
    0x3c9aecf73e3a2f60ull, 0x3fef54873168b9aaull, 0xbc8fe782cb86389dull, 0x3fef4d5022fcd91dull, 0x3c8a6f4144a6c38dull,
    0x3fef463b88628cd6ull, 0x3c807a05b0e4047dull, 0x3fef3f49917ddc96ull, 0x3c968efde3a8a894ull, 0x3fef387a6e756238ull,
    0x3c875e18f274487dull, 0x3fef31ce4fb2a63full, 0x3c80472b981fe7f2ull, 0x3fef2b4565e27cddull, 0xbc96b87b3f71085eull,
    0x3fef24dfe1f56381ull, 0x3c82f7e16d09ab31ull, 0x3fef1e9df51fdee1ull, 0xbc3d219b1a6fbffaull, 0x3fef187fd0dad990ull,
    0x3c8b3782720c0ab4ull, 0x3fef1285a6e4030bull, 0x3c6e149289cecb8full, 0x3fef0cafa93e2f56ull, 0x3c834d754db0abb6ull,
    0x3fef06fe0a31b715ull, 0x3c864201e2ac744cull, 0x3fef0170fc4cd831ull, 0x3c8fdd395dd3f84aull, 0x3feefc08b26416ffull,
    0xbc86a3803b8e5b04ull, 0x3feef6c55f929ff1ull, 0xbc924aedcc4b5068ull, 0x3feef1a7373aa9cbull, 0xbc9907f81b512d8eull,
    0x3feeecae6d05d866ull, 0xbc71d1e83e9436d2ull, 0x3feee7db34e59ff7ull, 0xbc991919b3ce1b15ull, 0x3feee32dc313a8e5ull,
    0x3c859f48a72a4c6dull, 0x3feedea64c123422ull, 0xbc9312607a28698aull, 0x3feeda4504ac801cull, 0xbc58a78f4817895bull,
    0x3feed60a21f72e2aull, 0xbc7c2c9b67499a1bull, 0x3feed1f5d950a897ull, 0x3c4363ed60c2ac11ull, 0x3feece086061892dull,
    0x3c9666093b0664efull, 0x3feeca41ed1d0057ull, 0x3c6ecce1daa10379ull, 0x3feec6a2b5c13cd0ull, 0x3c93ff8e3f0f1230ull,
    0x3feec32af0d7d3deull, 0x3c7690cebb7aafb0ull, 0x3feebfdad5362a27ull, 0x3c931dbdeb54e077ull, 0x3feebcb299fddd0dull,
    0xbc8f94340071a38eull, 0x3feeb9b2769d2ca7ull, 0xbc87deccdc93a349ull, 0x3feeb6daa2cf6642ull, 0xbc78dec6bd0f385full,
    0x3feeb42b569d4f82ull, 0xbc861246ec7b5cf6ull, 0x3feeb1a4ca5d920full, 0x3c93350518fdd78eull, 0x3feeaf4736b527daull,
    0x3c7b98b72f8a9b05ull, 0x3feead12d497c7fdull, 0x3c9063e1e21c5409ull, 0x3feeab07dd485429ull, 0x3c34c7855019c6eaull,
    0x3feea9268a5946b7ull, 0x3c9432e62b64c035ull, 0x3feea76f15ad2148ull, 0xbc8ce44a6199769full, 0x3feea5e1b976dc09ull,
    0xbc8c33c53bef4da8ull, 0x3feea47eb03a5585ull, 0xbc845378892be9aeull, 0x3feea34634ccc320ull, 0xbc93cedd78565858ull,
    0x3feea23882552225ull, 0x3c5710aa807e1964ull, 0x3feea155d44ca973ull, 0xbc93b3efbf5e2228ull, 0x3feea09e667f3bcdull,
    0xbc6a12ad8734b982ull, 0x3feea012750bdabfull, 0xbc6367efb86da9eeull, 0x3fee9fb23c651a2full, 0xbc80dc3d54e08851ull,
    0x3fee9f7df9519484ull, 0xbc781f647e5a3ecfull, 0x3fee9f75e8ec5f74ull, 0xbc86ee4ac08b7db0ull, 0x3fee9f9a48a58174ull,
    0xbc8619321e55e68aull, 0x3fee9feb564267c9ull, 0x3c909ccb5e09d4d3ull, 0x3feea0694fde5d3full, 0xbc7b32dcb94da51dull,
    0x3feea11473eb0187ull, 0x3c94ecfd5467c06bull, 0x3feea1ed0130c132ull, 0x3c65ebe1abd66c55ull, 0x3feea2f336cf4e62ull,
    0xbc88a1c52fb3cf42ull, 0x3feea427543e1a12ull, 0xbc9369b6f13b3734ull, 0x3feea589994cce13ull, 0xbc805e843a19ff1eull,
    0x3feea71a4623c7adull, 0xbc94d450d872576eull, 0x3feea8d99b4492edull, 0x3c90ad675b0e8a00ull, 0x3feeaac7d98a6699ull,
    0x3c8db72fc1f0eab4ull, 0x3feeace5422aa0dbull, 0xbc65b6609cc5e7ffull, 0x3feeaf3216b5448cull, 0x3c7bf68359f35f44ull,
    0x3feeb1ae99157736ull, 0xbc93091fa71e3d83ull, 0x3feeb45b0b91ffc6ull, 0xbc5da9b88b6c1e29ull, 0x3feeb737b0cdc5e5ull,
    0xbc6c23f97c90b959ull, 0x3feeba44cbc8520full, 0xbc92434322f4f9aaull, 0x3feebd829fde4e50ull, 0xbc85ca6cd7668e4bull,
    0x3feec0f170ca07baull, 0x3c71affc2b91ce27ull, 0x3feec49182a3f090ull, 0x3c6dd235e10a73bbull, 0x3feec86319e32323ull,
    0xbc87c50422622263ull, 0x3feecc667b5de565ull, 0x3c8b1c86e3e231d5ull, 0x3feed09bec4a2d33ull, 0xbc91bbd1d3bcbb15ull,
    0x3feed503b23e255dull, 0x3c90cc319cee31d2ull, 0x3feed99e1330b358ull, 0x3c8469846e735ab3ull, 0x3feede6b5579fdbfull,
    0xbc82dfcd978e9db4ull, 0x3feee36bbfd3f37aull, 0x3c8c1a7792cb3387ull, 0x3feee89f995ad3adull, 0xbc907b8f4ad1d9faull,
    0x3feeee07298db666ull, 0xbc55c3d956dcaebaull, 0x3feef3a2b84f15fbull, 0xbc90a40e3da6f640ull, 0x3feef9728de5593aull,
    0xbc68d6f438ad9334ull, 0x3feeff76f2fb5e47ull, 0xbc91eee26b588a35ull, 0x3fef05b030a1064aull, 0x3c74ffd70a5fddcdull,
    0x3fef0c1e904bc1d2ull, 0xbc91bdfbfa9298acull, 0x3fef12c25bd71e09ull, 0x3c736eae30af0cb3ull, 0x3fef199bdd85529cull,
    0x3c8ee3325c9ffd94ull, 0x3fef20ab5fffd07aull, 0x3c84e08fd10959acull, 0x3fef27f12e57d14bull, 0x3c63cdaf384e1a67ull,
    0x3fef2f6d9406e7b5ull, 0x3c676b2c6c921968ull, 0x3fef3720dcef9069ull, 0xbc808a1883ccb5d2ull, 0x3fef3f0b555dc3faull,
    0xbc8fad5d3ffffa6full, 0x3fef472d4a07897cull, 0xbc900dae3875a949ull, 0x3fef4f87080d89f2ull, 0x3c74a385a63d07a7ull,
    0x3fef5818dcfba487ull, 0xbc82919e2040220full, 0x3fef60e316c98398ull, 0x3c8e5a50d5c192acull, 0x3fef69e603db3285ull,
    0x3c843a59ac016b4bull, 0x3fef7321f301b460ull, 0xbc82d52107b43e1full, 0x3fef7c97337b9b5full, 0xbc892ab93b470dc9ull,
    0x3fef864614f5a129ull, 0x3c74b604603a88d3ull, 0x3fef902ee78b3ff6ull, 0x3c83c5ec519d7271ull, 0x3fef9a51fbc74c83ull,
    0xbc8ff7128fd391f0ull, 0x3fefa4afa2a490daull, 0xbc8dae98e223747dull, 0x3fefaf482d8e67f1ull, 0x3c8ec3bc41aa2008ull,
    0x3fefba1bee615a27ull, 0x3c842b94c3a9eb32ull, 0x3fefc52b376bba97ull, 0x3c8a64a931d185eeull, 0x3fefd0765b6e4540ull,
    0xbc8e37bae43be3edull, 0x3fefdbfdad9cbe14ull, 0x3c77893b4d91cd9dull, 0x3fefe7c1819e90d8ull, 0x3c5305c14160cc89ull,
    0x3feff3c22b8f71f1ull,
};
} // namespace explanes

namespace
{
#if AURVEL_MATH_SSE2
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
    static V truncate (V a) noexcept { return _mm_cvtepi32_pd (_mm_cvttpd_epi32 (a)); }

    static V scale (V y, V k) noexcept
    {
        const __m128i shift =
            _mm_slli_epi64 (_mm_castpd_si128 (_mm_add_pd (k, _mm_set1_pd (tanhlanes::integerBits))), 52);
        return _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (y), shift));
    }

    static V exponentOf (V biased) noexcept
    {
        return _mm_castsi128_pd (
            _mm_slli_epi64 (_mm_castpd_si128 (_mm_add_pd (biased, _mm_set1_pd (tanhlanes::integerBits))), 52));
    }

    static void lookup (V shifted, V& tail, V& scale) noexcept
    {
        const __m128i k = _mm_castpd_si128 (shifted);
        const int low = _mm_cvtsi128_si32 (k) & 127;
        const int high = _mm_cvtsi128_si32 (_mm_unpackhi_epi64 (k, k)) & 127;
        const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (explanes::table + 2 * low));
        const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (explanes::table + 2 * high));
        tail = _mm_castsi128_pd (_mm_unpacklo_epi64 (a, b));
        scale = _mm_castsi128_pd (_mm_add_epi64 (_mm_unpackhi_epi64 (a, b), _mm_slli_epi64 (k, 45)));
    }
};

void tanhSse2 (double* values, int count) noexcept
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
        _mm_storeu_pd (values + i, tanhlanes::tanh<Sse2Ops> (_mm_loadu_pd (values + i)));
    if (i < count)
        values[i] = _mm_cvtsd_f64 (tanhlanes::tanh<Sse2Ops> (_mm_set_sd (values[i])));
}

bool expSse2 (double* values, int count) noexcept
{
    const __m128d high = _mm_set1_pd (explanes::largestArgument);
    __m128d outside = _mm_setzero_pd();
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128d x = _mm_loadu_pd (values + i);
        const __m128d magnitude = Sse2Ops::abs (x);
        outside = _mm_or_pd (outside, _mm_cmpnlt_pd (magnitude, high));
        _mm_storeu_pd (values + i, explanes::exp<Sse2Ops> (x));
    }
    if (i < count)
    {
        const __m128d x = _mm_set_sd (values[i]);
        outside = _mm_or_pd (outside, _mm_cmpnlt_pd (Sse2Ops::abs (x), high));
        values[i] = _mm_cvtsd_f64 (explanes::exp<Sse2Ops> (x));
    }
    return _mm_movemask_pd (outside) == 0;
}
#endif

bool sameBits (double a, double b) noexcept
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

// An exp kernel does what it can in lanes and says whether any argument lay beyond its range.
using LaneExp = bool (*) (double* values, int count) noexcept;

// Arguments at or beyond 512 in magnitude (and NaNs) go to the library one by one.
template <LaneExp lanes> void expWithFallback (double* values, int count) noexcept
{
    double arguments[64];
    for (int start = 0; start < count; start += 64)
    {
        const int n = count - start < 64 ? count - start : 64;
        std::memcpy (arguments, values + start, sizeof (double) * (size_t) n);
        if (!lanes (values + start, n))
            for (int i = 0; i < n; ++i)
                if (!(std::fabs (arguments[i]) < explanes::largestArgument))
                    values[start + i] = std::exp (arguments[i]);
    }
}

// Arguments on which the fused and the twice-rounded steps give different results, so that the
// probe tells the two apart whatever else it happens to draw.
constexpr double tanhWitnesses[] = {0x1.bb48053c3f3cp-4,  -0x1.a528a1803ccbp-4, -0x1.76aa4e8326a32p-3,
                                    -0x1.55553c15bb6p-3,  0x1.386f23b5b47ep-4,  0x1.94c99e234088p-4,
                                    -0x1.a0288e75bc07p+0, 0x1.583ed364822p-4,   0x1.5306a01759dp-3,
                                    0x1.2615a67f364p-3,   -0x1.e63486f826ep-2,  -0x1.b0e22ca901p-1};
constexpr double expWitnesses[] = {-0x1.ec379626a1604p-3, -0x1.5f656d0ae7d6ep-3, -0x1.24f5d7c47bf4p-2,
                                   -0x1.ddcfeeba745p-6,   -0x1.370c3aa49a4p-8,   -0x1.1378f6fcbacbp-1,
                                   -0x1.174486becc791p+4, -0x1.b93b6abae3ffcp+3, -0x1.43250957522bp+1,
                                   -0x1.af1ecc9e96f3cp+5, -0x1.3dabc4a95361p+4,  -0x1.20b647261841cp+4};

// The witnesses, then draws dense over the range where the library switches between its formulas and beyond.
template <size_t numWitnesses>
bool agreesWithLibrary (MathKernel kernel, double (*library) (double), const double (&witnesses)[numWitnesses],
                        double span) noexcept
{
    {
        double result[numWitnesses];
        std::memcpy (result, witnesses, sizeof result);
        kernel (result, (int) numWitnesses);
        for (size_t i = 0; i < numWitnesses; ++i)
            if (!sameBits (result[i], library (witnesses[i])))
                return false;
    }

    constexpr int probeLength = 256;
    double probe[probeLength];
    std::uint64_t seed = 0x2545f4914f6cdd1dull;
    for (int round = 0; round < 48; ++round)
    {
        const double scale = round % 4 == 0 ? span : round % 4 == 1 ? 3.0 : round % 4 == 2 ? 1.0 : 0.4;
        for (int i = 0; i < probeLength; ++i)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const double unit = (double) (seed >> 11) * 0x1p-53;
            probe[i] = (2.0 * unit - 1.0) * scale;
        }
        double result[probeLength];
        std::memcpy (result, probe, sizeof probe);
        kernel (result, probeLength);
        for (int i = 0; i < probeLength; ++i)
            if (!sameBits (result[i], library (probe[i])))
                return false;
    }
    return true;
}

// The compiler would evaluate the library call on a constant argument itself, correctly rounded,
// which is not always what the library gives; hiding the argument keeps the call a real one.
double hidden (double x) noexcept
{
#if defined(__GNUC__)
    __asm__("" : "+x"(x));
#endif
    return x;
}

double libraryTanh (double x)
{
    return std::tanh (hidden (x));
}

double libraryExp (double x)
{
    return std::exp (hidden (x));
}

const MathKernelInfo* buildTanhList() noexcept
{
    static MathKernelInfo list[5]{};
    int n = 0;
#if AURVEL_AVX_KERNELS
    if (cpuHasAvx2AndFma())
    {
        list[n++] = {"avx2-fused", &tanhAvx2Fused};
        list[n++] = {"avx2", &tanhAvx2Rounded};
    }
#endif
#if AURVEL_MATH_SSE2
    list[n++] = {"sse2", &tanhSse2};
#endif
    list[n++] = {"library", &tanhOneByOne};
    list[n] = {nullptr, nullptr};
    return list;
}

const MathKernelInfo* buildExpList() noexcept
{
    static MathKernelInfo list[5]{};
    int n = 0;
#if AURVEL_AVX_KERNELS
    if (cpuHasAvx2AndFma())
    {
        list[n++] = {"avx2-fused", &expWithFallback<&expAvx2Fused>};
        list[n++] = {"avx2", &expWithFallback<&expAvx2Rounded>};
    }
#endif
#if AURVEL_MATH_SSE2
    list[n++] = {"sse2", &expWithFallback<&expSse2>};
#endif
    list[n++] = {"library", &expOneByOne};
    list[n] = {nullptr, nullptr};
    return list;
}

template <size_t numWitnesses>
const MathKernelInfo& firstAgreeing (const MathKernelInfo* k, double (*library) (double),
                                     const double (&witnesses)[numWitnesses], double span) noexcept
{
    for (; k[1].run != nullptr; ++k)
        if (agreesWithLibrary (k->run, library, witnesses, span))
            return *k;
    return *k;
}
} // namespace

void tanhOneByOne (double* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::tanh (values[i]);
}

void expOneByOne (double* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::exp (values[i]);
}

const MathKernelInfo* availableTanhKernels() noexcept
{
    static const MathKernelInfo* const list = buildTanhList();
    return list;
}

const MathKernelInfo* availableExpKernels() noexcept
{
    static const MathKernelInfo* const list = buildExpList();
    return list;
}

const MathKernelInfo& exactTanhKernel() noexcept
{
    static const MathKernelInfo& chosen = firstAgreeing (availableTanhKernels(), &libraryTanh, tanhWitnesses, 30.0);
    return chosen;
}

const MathKernelInfo& exactExpKernel() noexcept
{
    static const MathKernelInfo& chosen = firstAgreeing (availableExpKernels(), &libraryExp, expWitnesses, 80.0);
    return chosen;
}

} // namespace aurvel
