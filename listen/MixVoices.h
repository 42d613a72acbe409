#pragma once

// The pieces the synthesized songs are played with: where a moment falls in the beat, the envelopes,
// the kick's falling sine and a one-pole filter for shaping noise.

#include <algorithm>
#include <cmath>

namespace aurvel::voices
{

constexpr double twoPi = 6.283185307179586;

// The count of whole periods before t and the time since the last one began.
struct Pulse
{
    int index;
    double since;
};

// fmod is exact, so the time since the pulse carries no rounding of index * period.
inline Pulse pulseAt (double t, double period) noexcept
{
    return {(int) (t / period), std::fmod (t, period)};
}

// Where one sample time falls in the beat, the eighth note and the bar.
struct Moment
{
    double t;
    Pulse beat, eighth, bar;
};

inline double sine (double hz, double t) noexcept
{
    return std::sin (twoPi * hz * t);
}

// e^(-t / seconds): the fall of every struck voice.
inline double decay (double t, double seconds) noexcept
{
    return std::exp (-t / seconds);
}

// A straight rise to 1 over seconds, which takes the click off a start or an end.
inline double rampUp (double t, double seconds) noexcept
{
    return std::min (1.0, t / seconds);
}

// A kick's body: a sine falling from endHz + dropHz to endHz, its phase the integral of
// endHz + dropHz e^(-t / sweepSeconds).
inline double fallingSine (double t, double endHz, double dropHz, double sweepSeconds) noexcept
{
    return std::sin (twoPi * (endHz * t + dropHz * sweepSeconds * (1.0 - decay (t, sweepSeconds))));
}

// A one-pole low-pass; what it takes out of white noise is the bright part a snare or a hat is made of.
struct OnePole
{
    double low = 0.0;

    double highPass (double x, double coefficient) noexcept
    {
        low += coefficient * (x - low);
        return x - low;
    }
};

} // namespace aurvel::voices
