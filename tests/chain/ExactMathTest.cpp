#include "ExactMath.h"
#include "simd/MathTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace aurvel
{
namespace
{
std::uint64_t bitsOf (double x)
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// How far a double lies from the true value, in units of the last place of the true value as a
// double (the spacing of subnormals below the normal range).
long double ulpsFrom (double result, long double truth)
{
    const long double magnitude = std::fabs (truth);
    const int exponent = magnitude < 0x1p-1022L ? -1022 : std::ilogb (magnitude);
    const long double ulp = std::ldexp (1.0L, exponent - 52);
    return std::fabs ((long double) result - truth) / ulp;
}

struct Range
{
    double from, to;
    int points;
};

// Evenly spread points, then the same again nudged by a few ulps, so that every formula's
// region and every boundary between regions is crossed densely.
std::vector<double> grid (const std::vector<Range>& ranges, const std::vector<double>& boundaries)
{
    std::vector<double> v;
    for (const Range& r : ranges)
        for (int i = 0; i < r.points; ++i)
            v.push_back (r.from + (r.to - r.from) * (double) i / (double) (r.points - 1));
    for (double b : boundaries)
        for (double sign : {1.0, -1.0})
        {
            double x = sign * b;
            for (int k = 0; k < 8; ++k)
                x = std::nextafter (x, -std::numeric_limits<double>::infinity());
            for (int k = 0; k < 17; ++k, x = std::nextafter (x, std::numeric_limits<double>::infinity()))
                v.push_back (x);
        }
    // Tiny magnitudes down to the denormals, and a length that leaves a tail for every kernel width.
    for (int e = -1074; e < 0; e += 3)
        for (double sign : {1.0, -1.0})
            v.push_back (sign * std::ldexp (1.37, e));
    v.push_back (0.0);
    v.push_back (-0.0);
    if (v.size() % 4 == 0)
        v.push_back (0.3);
    return v;
}

std::vector<double> tanhArguments()
{
    return grid ({{-30.0, 30.0, 1200001}, {-1.5, 1.5, 600001}, {-0.02, 0.02, 200001}},
                 {0x1p-55, 0.275, 0.55, 0.5, 1.0, 2.0, 13.5, 19.4, 20.0, 22.0});
}

std::vector<double> expArguments()
{
    return grid ({{-60.0, 1.0, 1200001}, {-1.0, 1.0, 600001}, {-750.0, 750.0, 300001}},
                 {0x1p-54, 0.0027, 0.7, 512.0, 708.39, 709.78, 745.13, 720.0, 760.0});
}

struct Function
{
    const char* name;
    double (*one) (double);
    long double (*truth) (long double);
    std::vector<double> (*arguments)();
    MathKernel MathKernels::*kernel;
};

// By its name, so a case's test name never carries this run's function addresses.
void PrintTo (const Function& f, std::ostream* os)
{
    *os << f.name;
}

long double trueTanh (long double x)
{
    return std::tanh (x);
}

long double trueExp (long double x)
{
    return std::exp (x);
}

class ExactMath : public ::testing::TestWithParam<Function>
{
};

// Against long double (64 bits), over dense sweeps, every region boundary, the subnormals and
// the limits of the range: never as much as one unit in the last place off.
TEST_P (ExactMath, WithinOneUlpOfTheTrueValue)
{
    const Function& f = GetParam();
    long double worst = 0.0L;
    double worstAt = 0.0;
    for (double x : f.arguments())
    {
        const long double truth = f.truth ((long double) x);
        const double result = f.one (x);
        if (std::isinf (truth) || std::fabs (truth) > (long double) std::numeric_limits<double>::max())
        {
            ASSERT_EQ (result, std::numeric_limits<double>::infinity()) << std::hexfloat << x;
            continue;
        }
        const long double error = ulpsFrom (result, truth);
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    }
    std::printf ("%s: at most %.3Lf ulp, at %a\n", f.name, worst, worstAt);
    EXPECT_LT (worst, 1.0L) << f.name << " at " << std::hexfloat << worstAt;
}

// The chain's bits may not depend on the CPU: every set this CPU runs gives the one-by-one bits.
TEST_P (ExactMath, EverySetGivesTheBitsOfTheOneByOneVersion)
{
    const Function& f = GetParam();
    auto arguments = f.arguments();
    for (double special : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300,
                           std::numeric_limits<double>::denorm_min(), -0.0, 0.0})
        arguments.push_back (special);
    for (InstructionSet set : {InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512})
    {
        const MathKernels& kernels = mathKernelsFor (set);
        std::vector<double> results = arguments;
        (kernels.*f.kernel) (results.data(), (int) results.size());
        for (size_t i = 0; i < arguments.size(); ++i)
            ASSERT_EQ (bitsOf (results[i]), bitsOf (f.one (arguments[i])))
                << f.name << " (" << std::hexfloat << arguments[i] << ") by " << kernels.name;
    }
}

TEST_P (ExactMath, SpecialValues)
{
    const Function& f = GetParam();
    const double inf = std::numeric_limits<double>::infinity();
    const bool isTanh = std::string (f.name) == "tanh";
    EXPECT_TRUE (std::isnan (f.one (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (bitsOf (f.one (inf)), bitsOf (isTanh ? 1.0 : inf));
    EXPECT_EQ (bitsOf (f.one (-inf)), bitsOf (isTanh ? -1.0 : 0.0));
    EXPECT_EQ (bitsOf (f.one (0.0)), bitsOf (isTanh ? 0.0 : 1.0));
    EXPECT_EQ (bitsOf (f.one (-0.0)), bitsOf (isTanh ? -0.0 : 1.0));
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ (bitsOf (f.one (tiny)), bitsOf (isTanh ? tiny : 1.0));
    EXPECT_EQ (bitsOf (f.one (-tiny)), bitsOf (isTanh ? -tiny : 1.0));
}

INSTANTIATE_TEST_SUITE_P (Functions, ExactMath,
                          ::testing::Values (Function{"tanh", &exactTanh, &trueTanh, &tanhArguments,
                                                      &MathKernels::tanh},
                                             Function{"exp", &exactExp, &trueExp, &expArguments, &MathKernels::exp}),
                          [] (const auto& info) { return std::string (info.param.name); });

// The glue's knee in single precision, and the double version the meters and the punch use.
TEST (DecimalLog, WithinOneFloatUlpAndFourDoubleUlps)
{
    float worstFloat = 0.0f;
    long double worstDouble = 0.0L;
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 2000000; ++i)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Magnitudes spread evenly in decibels, from far below 1e-9 to the float range's top.
        const double unit = (double) (seed >> 11) * 0x1p-53;
        const float x = (float) std::pow (10.0, -45.0 + 83.0 * unit);
        if (!(x > 0.0f) || std::isinf (x))
            continue;
        const long double truth = std::log10 ((long double) x);
        const float f = decimalLog (x);
        const float nearest = (float) truth;
        const float ulp =
            std::nextafter (std::fabs (nearest), std::numeric_limits<float>::infinity()) - std::fabs (nearest);
        worstFloat = std::max (worstFloat, (float) (std::fabs ((long double) f - truth) / ulp));
        const double d = (double) x * (1.0 + unit * 0x1p-30);
        worstDouble = std::max (worstDouble, ulpsFrom (decimalLog (d), std::log10 ((long double) d)));
    }
    std::printf ("log10: at most %.3f float ulp, %.3Lf double ulp\n", worstFloat, worstDouble);
    EXPECT_LT (worstFloat, 1.0f);
    EXPECT_LT (worstDouble, 4.0L);

    EXPECT_EQ (decimalLog (1.0f), 0.0f);
    EXPECT_EQ (decimalLog (1.0), 0.0);
    EXPECT_EQ (decimalLog (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (decimalLog (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (decimalLog (-1.0f)));
    EXPECT_TRUE (std::isnan (decimalLog (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_NEAR (decimalLog (std::numeric_limits<double>::denorm_min()), -323.3062153431158, 1e-12);
}

// The table's heads are 2^(j/128) correctly rounded, and head + tail far closer still.
TEST (ExpTable, HoldsThePowersOfTwoToDoubleDoublePrecision)
{
    for (int j = 0; j < mathtables::stepsPerOctave; ++j)
    {
        const long double truth = std::exp2 ((long double) j / 128.0L);
        const double head = mathtables::powersOfTwo[(size_t) (2 * j)];
        const double tail = mathtables::powersOfTwo[(size_t) (2 * j + 1)];
        EXPECT_LE (ulpsFrom (head, truth), 0.5L) << j;
        EXPECT_LE (std::fabs (((long double) head + (long double) tail) - truth), 0x1p-62L) << j;
    }
}

} // namespace
} // namespace aurvel
