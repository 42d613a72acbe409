#include <core/AurvelProcessor.h>

#include <iostream>

int main (int, char**)
{
    juce::ScopedJuceInitialiser_GUI juce;
    aurvel::AurvelProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    std::cout << processor.getName() << " latency " << processor.getLatencySamples() << "\n";
    return 0;
}
