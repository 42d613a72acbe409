#include "ExactMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace aurvel
{
namespace
{
// The compiler would work out a library call on a constant itself, correctly rounded, which
// is not what the library gives in every case; a value it cannot see keeps the call real.
double opaque (double x)
{
    volatile double v = x;
    return v;
}

std::uint64_t bitsOf (double x)
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Distance in units in the last place, for finite values of the same sign or zeros.
std::uint64_t ulpsApart (double a, double b)
{
    if (a == b)
        return 0;
    const std::uint64_t x = bitsOf (a), y = bitsOf (b);
    return x > y ? x - y : y - x;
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
                 {0x1p-55, 0x1.62e43p-3, 0x1.0a2b2p-1, 0.5, 1.0, 2.0, 13.5, 19.4, 22.0});
}

std::vector<double> expArguments()
{
    return grid ({{-60.0, 1.0, 1200001}, {-1.0, 1.0, 600001}, {-750.0, 750.0, 30001}},
                 {0x1p-54, 0.0027, 0.7, 512.0, 709.7, 745.1});
}

std::vector<double> applied (const MathKernelInfo& kernel, std::vector<double> v)
{
    kernel.run (v.data(), (int) v.size());
    return v;
}

struct Function
{
    const char* name;
    const MathKernelInfo* (*available)();
    const MathKernelInfo& (*exact)();
    double (*library) (double);
    std::vector<double> (*arguments)();
    std::uint64_t otherRoundingUlps;
};

// By its name, so a case's test name never carries this run's function addresses.
void PrintTo (const Function& f, std::ostream* os)
{
    *os << f.name;
}

double libraryTanh (double x)
{
    return std::tanh (opaque (x));
}

double libraryExp (double x)
{
    return std::exp (opaque (x));
}

class ExactMath : public ::testing::TestWithParam<Function>
{
};

// The chain's saturation, soft clip and gains round exactly as before only if this holds.
TEST_P (ExactMath, ChosenKernelGivesTheLibrarysBits)
{
    const Function& f = GetParam();
    const auto arguments = f.arguments();
    const auto results = applied (f.exact(), arguments);
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const double expected = f.library (arguments[i]);
        ASSERT_EQ (bitsOf (results[i]), bitsOf (expected))
            << f.name << " (" << std::hexfloat << arguments[i] << ") by " << f.exact().name << ": " << results[i]
            << " instead of " << expected;
    }
}

// Every kernel this CPU runs, chosen or not, is the library's algorithm in one rounding or the
// other, so none is ever more than a few ulps away (tanh's last division can triple a last-place
// difference of expm1); the twice-rounded ones agree with each other exactly.
TEST_P (ExactMath, EveryKernelIsWithinAFewUlpsAndTheRoundedOnesAgree)
{
    const Function& f = GetParam();
    const auto arguments = f.arguments();
    std::vector<double> expected (arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i)
        expected[i] = f.library (arguments[i]);

    std::vector<double> rounded;
    for (const MathKernelInfo* k = f.available(); k->run != nullptr; ++k)
    {
        const auto results = applied (*k, arguments);
        for (size_t i = 0; i < arguments.size(); ++i)
            if (std::isnan (expected[i]))
                ASSERT_TRUE (std::isnan (results[i])) << f.name << " by " << k->name;
            else
                ASSERT_LE (ulpsApart (results[i], expected[i]), f.otherRoundingUlps)
                    << f.name << " (" << std::hexfloat << arguments[i] << ") by " << k->name;

        if (std::string (k->name) == "sse2" || std::string (k->name) == "avx2")
        {
            if (rounded.empty())
                rounded = results;
            else
                for (size_t i = 0; i < arguments.size(); ++i)
                    ASSERT_EQ (bitsOf (results[i]), bitsOf (rounded[i]))
                        << f.name << " (" << std::hexfloat << arguments[i] << ")";
        }
    }
}

TEST_P (ExactMath, SpecialValuesAsTheLibraryHasThem)
{
    const Function& f = GetParam();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> arguments{inf,   -inf,   std::numeric_limits<double>::quiet_NaN(),
                                  1e300, -1e300, std::numeric_limits<double>::denorm_min(),
                                  -0.0,  0.0};
    for (const MathKernelInfo* k = f.available(); k->run != nullptr; ++k)
    {
        const auto results = applied (*k, arguments);
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            const double expected = f.library (arguments[i]);
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (results[i])) << f.name << " by " << k->name;
            else
                EXPECT_EQ (bitsOf (results[i]), bitsOf (expected))
                    << f.name << " (" << arguments[i] << ") by " << k->name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Functions, ExactMath,
    ::testing::Values (Function{"tanh", &availableTanhKernels, &exactTanhKernel, &libraryTanh, &tanhArguments, 4},
                       Function{"exp", &availableExpKernels, &exactExpKernel, &libraryExp, &expArguments, 2}),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace aurvel
