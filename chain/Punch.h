#pragma once

// PUNCH: a transient shaper that compares a fast and a slow peak envelope of the
// loudest channel and turns the difference into one gain for all channels.

namespace aurvel
{

class Punch
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Takes the loudest |postEq| of this sample and the smoothed punch amount; returns the linear gain.
    double process (double loudest, double amount, double depth) noexcept;

    double getGainDb() const noexcept { return gainDb; }

private:
    double fastEnv = 0.0;
    double slowEnv = 0.0;
    double gainDb = 0.0;
    double fastAttack = 0.0;
    double slowAttack = 0.0;
    double release = 0.0;
    double gainSmoothing = 0.0;
    double lastGainDb = 0.0;
    double lastGain = 1.0;
};

} // namespace aurvel
