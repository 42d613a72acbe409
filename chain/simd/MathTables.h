#pragma once

// The constants and the table of the project's exp, worked out by the compiler from their
// definitions in double-double arithmetic (about 106 bits), so no digit of them is copied from
// anywhere and every build, on every platform, holds the same bits.

#include <array>
#include <cstddef>

namespace aurvel::mathtables
{

struct DoubleDouble
{
    double hi, lo;
};

// The exact sum of two doubles as a rounded sum and its error.
constexpr DoubleDouble twoSum (double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// As twoSum, for |a| >= |b|.
constexpr DoubleDouble quickTwoSum (double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// A double as two halves of 26 bits each, whose products are exact.
constexpr DoubleDouble split (double a)
{
    const double c = 134217729.0 * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// The exact product of two doubles, without relying on a fused multiply-add.
constexpr DoubleDouble twoProduct (double a, double b)
{
    const double p = a * b;
    const DoubleDouble x = split (a), y = split (b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble plus (DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble s = twoSum (a.hi, b.hi);
    return quickTwoSum (s.hi, s.lo + a.lo + b.lo);
}

constexpr DoubleDouble times (DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble p = twoProduct (a.hi, b.hi);
    return quickTwoSum (p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DoubleDouble over (DoubleDouble a, double b)
{
    const double q = a.hi / b;
    const DoubleDouble p = twoProduct (q, b);
    return quickTwoSum (q, (((a.hi - p.hi) - p.lo) + a.lo) / b);
}

// ln 2 = sum over k >= 1 of 1 / (k 2^k), summed from the smallest term up.
constexpr DoubleDouble computeLn2()
{
    DoubleDouble sum{0.0, 0.0};
    for (int k = 120; k >= 1; --k)
    {
        double scale = 1.0;
        for (int i = 0; i < k; ++i)
            scale *= 0.5;
        const DoubleDouble term = over ({1.0, 0.0}, (double) k);
        sum = plus (sum, {term.hi * scale, term.lo * scale});
    }
    return sum;
}

// exp (a) for 0 <= a < 1 by its Taylor series, far past double precision.
constexpr DoubleDouble computeExp (DoubleDouble a)
{
    DoubleDouble sum{1.0, 0.0}, term{1.0, 0.0};
    for (int n = 1; n <= 32; ++n)
    {
        term = over (times (term, a), (double) n);
        sum = plus (sum, term);
    }
    return sum;
}

inline constexpr DoubleDouble ln2 = computeLn2();

// exp works on steps of ln2 / 128: x = k ln2/128 + r with |r| <= ln2/256.
inline constexpr int stepsPerOctave = 128;

// Adding it to a double below 2^51 in magnitude rounds that to an integer held in the low bits.
inline constexpr double roundingShift = 0x1.8p52;

inline constexpr double inverseStep = stepsPerOctave / ln2.hi;

// The step's leading 35 bits (so that k times it is exact for every k exp meets) and the rest.
inline constexpr double stepHigh = ((ln2.hi * 0x1p35 + roundingShift) - roundingShift) * 0x1p-35 / stepsPerOctave;
inline constexpr double stepLow = ((ln2.hi - stepHigh * stepsPerOctave) + ln2.lo) / stepsPerOctave;

// For j = 0..127: [2j] is 2^(j/128) rounded to a double, [2j + 1] what that rounding left off.
constexpr std::array<double, 2 * stepsPerOctave> computePowersOfTwo()
{
    std::array<double, 2 * stepsPerOctave> t{};
    for (int j = 0; j < stepsPerOctave; ++j)
    {
        const DoubleDouble a = times (ln2, {(double) j / stepsPerOctave, 0.0});
        const DoubleDouble p = computeExp (a);
        t[(std::size_t) (2 * j)] = p.hi;
        t[(std::size_t) (2 * j + 1)] = p.lo;
    }
    return t;
}

inline constexpr std::array<double, 2 * stepsPerOctave> powersOfTwo = computePowersOfTwo();

// tanh x = x + sum over k >= 1 of a_k x^(2k+1); from tanh' = 1 - tanh^2,
// (2k + 1) a_k = -sum over i + j = k - 1 of a_i a_j, with a_0 = 1.
inline constexpr int tanhTerms = 20;

constexpr std::array<double, tanhTerms + 1> computeTanhSeries()
{
    std::array<double, tanhTerms + 1> a{};
    a[0] = 1.0;
    for (int k = 1; k <= tanhTerms; ++k)
    {
        double s = 0.0;
        for (int i = 0; i < k; ++i)
            s += a[(std::size_t) i] * a[(std::size_t) (k - 1 - i)];
        a[(std::size_t) k] = -s / (2 * k + 1);
    }
    return a;
}

inline constexpr std::array<double, tanhTerms + 1> tanhSeries = computeTanhSeries();

// ln 10 = 3 ln 2 + ln (5/4), and ln (5/4) = 2 atanh (1/9) = 2 (1/9 + 1/(3 9^3) + 1/(5 9^5) + ...).
constexpr DoubleDouble computeLn10()
{
    DoubleDouble atanh{0.0, 0.0};
    for (int k = 20; k >= 0; --k)
    {
        DoubleDouble power{1.0, 0.0};
        for (int i = 0; i < 2 * k + 1; ++i)
            power = over (power, 9.0);
        atanh = plus (atanh, over (power, (double) (2 * k + 1)));
    }
    return plus (times (ln2, {3.0, 0.0}), times (atanh, {2.0, 0.0}));
}

inline constexpr DoubleDouble ln10 = computeLn10();

} // namespace aurvel::mathtables
