#pragma once

// The LV2 plug-in's ports, in index order: the audio, one control input per parameter (in
// parameter-index order, its symbol the parameter's id), the bypass switch, the latency and the
// meter outputs. The wrapper and the Turtle writer both read this one layout.

#include <ParameterTable.h>

#include <array>
#include <cstdint>

namespace aurvel::lv2
{

inline constexpr const char* pluginUri = "urn:kestrow:aurvel";

enum Port : std::uint32_t
{
    portInputLeft = 0,
    portInputRight,
    portOutputLeft,
    portOutputRight,
    firstParameterPort,
    portEnabled = firstParameterPort + numParameters,
    portLatency,
    portLoudness,
    portLimiterReduction,
    portGlueReduction,
    portPeak,
    numPorts
};

constexpr std::uint32_t portOfParameter (int parameterIndex) noexcept
{
    return firstParameterPort + (std::uint32_t) parameterIndex;
}

// The parameter index a port carries, or -1 for every other port.
constexpr int parameterOfPort (std::uint32_t port) noexcept
{
    return port >= firstParameterPort && port < portEnabled ? (int) (port - firstParameterPort) : -1;
}

// The meter outputs as a generic panel shows them; the range is what the panel's bar spans.
struct MeterPort
{
    std::uint32_t port;
    const char* symbol;
    const char* name;
    float minimum, maximum;
    bool isLoudness; // in LUFS, otherwise in dB
};

inline constexpr std::array<MeterPort, 4> meterPorts{{
    {portLoudness, "loudness", "Short-Term Loudness", -70.0f, 0.0f, true},
    {portLimiterReduction, "limiter_reduction", "Limiter Gain Reduction", 0.0f, 24.0f, false},
    {portGlueReduction, "glue_reduction", "Glue Gain Reduction", 0.0f, 24.0f, false},
    {portPeak, "peak", "Output Peak", -70.0f, 6.0f, false},
}};

// State keys: what the ports do not carry (preset name, program, tab locks), the values the instance
// runs with and the settings its ports last stood for. The last two are text, "push=150 low=0 ...": a state
// restored from the framework's build leaves the ports at their defaults while the settings differ,
// and only the ports' own earlier values tell a host's later change from the ports as they were.
inline constexpr const char* statePresetNameKey = "urn:kestrow:aurvel#presetName";
inline constexpr const char* stateProgramKey = "urn:kestrow:aurvel#program";
inline constexpr const char* stateTabLocksKey = "urn:kestrow:aurvel#tabLocks";
inline constexpr const char* stateParametersKey = "urn:kestrow:aurvel#parameters";
inline constexpr const char* statePortsKey = "urn:kestrow:aurvel#ports";
// The one key the framework's earlier LV2 build wrote, and its program presets' key.
inline constexpr const char* legacyStateStringKey = "urn:kestrow:aurvel:StateString";
inline constexpr const char* legacyProgramKey = "urn:kestrow:aurvel:Program";

// The built-in presets keep the URIs the earlier build gave them, counted from 1.
inline constexpr const char* presetUriPrefix = "urn:kestrow:aurvel:preset";

} // namespace aurvel::lv2
