#pragma once

// The records that cross the chain's boundary: what a block is processed with,
// the fixed tuning and what the audio thread publishes.

#include "LevelUnits.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace aurvel
{

enum HearMode : std::int32_t
{
    Processed = 0,
    Before = 1,
    SameLoud = 2
};

// Filled once per block; callers may pass anything, the chain clamps what it uses. Each field but
// hearMode is fed by one parameter of ParameterTable.h, which also gives its default.
struct ChainSettings
{
    float push;
    float eqLow;
    float eqLowMid;
    float eqMid;
    float eqPresence;
    float eqAir;
    float punch;
    std::int32_t glueMode;
    float widthLow;
    float widthLowMid;
    float widthHighMid;
    float widthHigh;
    float ceilingDb;
    float drive;
    bool truePeak;
    float mix;
    std::int32_t hearMode = Processed;

    // Every field at its parameter's default.
    ChainSettings() noexcept;

    // What the chain runs with while the host bypasses it: the defaults with PUSH all the way down.
    static ChainSettings neutral() noexcept;
};

struct ChainTuning
{
    double pushGainDb = 15.0;
    double pushOverGainDb = 5.5;
    double pushLowShelfDb = 0.5;
    double pushAirShelfDb = 0.0;
    double pushSaturation = 0.12;
    double clipAmount = 1.0;
    double clipOnsetPush = 0.25;
    double driveGainDb = 3.0;
    double driveSaturation = 0.35;
    double punchDepth = 0.6;
    float glueThresholdDb[3] = {-24.0f, -26.0f, -32.0f};
    float glueRatio[3] = {2.0f, 2.0f, 1.6f};
};

// Written by the audio thread with sequentially consistent exchanges; readers take
// the two max-hold values by exchanging them with 0.
struct MeterReadings
{
    std::atomic<float> outputLufs{unmeasuredLufs};
    std::atomic<float> inputLufs{unmeasuredLufs};
    std::atomic<float> limiterReductionDb{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<float> glueReductionDb[3]{{0.0f}, {0.0f}, {0.0f}};
};

} // namespace aurvel
