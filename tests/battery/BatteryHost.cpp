#include "BatteryHost.h"

#include <map>

namespace aurvel::battery
{
namespace
{

const char* const productParameterNames[] = {
    "Push",    "EQ Low", "EQ Low-Mid", "EQ Mid",        "EQ Presence",    "EQ Air",
    "Punch",   "Glue",   "Width Low",  "Width Low-Mid", "Width High-Mid", "Width High",
    "Ceiling", "Drive",  "Limiter",    "Mix",           "Target",
};

// The product's own step for each parameter, as a fraction of its range, for parameters whose
// host reports them as continuous.
float productStep (const juce::String& name)
{
    static const std::map<juce::String, float> steps = {
        {"Push", 1.0f / 200.0f},           {"EQ Low", 0.1f / 12.0f},      {"EQ Low-Mid", 0.1f / 12.0f},
        {"EQ Mid", 0.1f / 12.0f},          {"EQ Presence", 0.1f / 12.0f}, {"EQ Air", 0.1f / 12.0f},
        {"Punch", 1.0f / 200.0f},          {"Width Low", 1.0f / 100.0f},  {"Width Low-Mid", 1.0f / 150.0f},
        {"Width High-Mid", 1.0f / 150.0f}, {"Width High", 1.0f / 150.0f}, {"Ceiling", 0.1f / 3.0f},
        {"Drive", 1.0f / 100.0f},          {"Mix", 1.0f / 100.0f},
    };
    const auto found = steps.find (name);
    return found != steps.end() ? found->second : 0.0f;
}

} // namespace

float normalisedStepOf (juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    if (steps > 1 && steps < 100000)
        return 1.0f / (float) (steps - 1);
    return productStep (parameter.getName (1024));
}

juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* name : productParameterNames)
        if (auto* parameter = findParameter (instance, name))
            result.add (parameter);
    return result;
}

bool pumpWhileProcessingUntil (juce::AudioPluginInstance& instance, const std::function<bool()>& condition,
                               int timeoutMs)
{
    juce::AudioBuffer<float> silence (2, std::max (1, std::min (instance.getBlockSize(), 512)));
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        silence.clear();
        instance.processBlock (silence, midi);
        midi.clear();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool deleteBehindPostedCalls (std::unique_ptr<juce::AudioProcessorEditor>& editor, int timeoutMs)
{
    // The framework's Linux loop runs every queued call in one go, without handling window events in
    // between, so the second hop comes after all that window events posted before the first one ran.
    auto held = std::make_shared<std::unique_ptr<juce::AudioProcessorEditor>> (std::move (editor));
    juce::MessageManager::callAsync ([held] { juce::MessageManager::callAsync ([held] { held->reset(); }); });
    const bool gone = pumpUntil ([&held] { return *held == nullptr; }, timeoutMs);
    held->reset();
    return gone;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int maximumBlockSize)
{
    // Hosted formats skip a prepare whose rate and size they already hold, so they are not set beforehand.
    instance.prepareToPlay (sampleRate, maximumBlockSize);
}

} // namespace aurvel::battery
