// The identity a VST3 host reads from the bundle when it scans it.

#include "HostedAurvel.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{

TEST (HostIdentity, BundleHoldsExactlyOneEffect)
{
    const auto found = hosted::scanBundle();
    // Fatal, because getFirst() gives a null pointer for an empty list and the next line
    // dereferences it.
    ASSERT_EQ (found.size(), 1) << hosted::bundle().getFullPathName();

    // A reference into the list, which owns the descriptions and so must stay alive to the end of
    // the test.
    const auto& d = *found.getFirst();
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Aurvel");
    EXPECT_EQ (d.manufacturerName, "Kestrow");
    EXPECT_EQ (d.version, "2.0.0");
    // Only has to contain this text, so anything the host framework puts around it does not
    // matter.
    EXPECT_TRUE (d.category.contains ("Fx|Dynamics|Mastering")) << d.category;
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostIdentity, InstanceReportsAStereoEffectWithoutMidi)
{
    auto instance = hosted::createInstance();
    ASSERT_TRUE (instance);

    EXPECT_EQ (instance->getName(), "Aurvel");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    // The delay through the plug-in is reported as latency and not as a tail, so this is exactly
    // zero.
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);

    // The live instance must describe itself with the same name, maker and version as the scan
    // found.
    juce::PluginDescription d;
    instance->fillInPluginDescription (d);
    EXPECT_EQ (d.name, "Aurvel");
    EXPECT_EQ (d.manufacturerName, "Kestrow");
    EXPECT_EQ (d.version, "2.0.0");
}

} // namespace
} // namespace aurvel
