// The saved plug-in state: its bytes, what a load restores and converts, and what it refuses.

#include "CoreTestSupport.h"
#include "ProcessorAccess.h"

#include <gtest/gtest.h>

#include <thread>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

// The wrapping is a four-byte mark, a little-endian 32-bit length, the text and one closing zero
// byte. Hosts keep these bytes in their projects, so the test reads the raw block instead of only
// loading it back.
TEST (PluginState, IsTheFrameworksXmlWrappingOfOneLine)
{
    AurvelProcessor processor;
    const auto block = saveState (processor);
    auto* bytes = static_cast<const char*> (block.getData());

    // Stops the test on a block with no text, because the size minus 9 below would wrap around as
    // an unsigned number.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The stored length counts neither the 8 header bytes nor the closing zero: a text of 100
    // bytes makes a block of 109 and stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = stateText (block);
    EXPECT_TRUE (text.startsWith (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <AURVEL preset=\"DEFAULT\" program=\"0\" locks=\"0\">"))
        << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), numParameters);
    for (const auto* id : parameterIds)
    {
        const auto* child = xml->getChildByAttribute ("id", id);
        // This has to be an ASSERT, since the next lines dereference the child.
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("value")) << id;
    }
}

TEST (PluginState, SaveAndRestoreBringEverythingBackUnmodified)
{
    AurvelProcessor source;
    // The program comes first because selecting one sets both the values and the preset name. Done
    // later, it would replace the moved parameters and "MY MIX".
    source.setCurrentProgram (8);
    setEveryParameterAwayFromDefaults (source);
    source.setCurrentPresetName ("MY MIX");
    source.toggleTabLock (tabPunch);
    source.toggleTabLock (tabLimit);

    AurvelProcessor restored;
    loadState (restored, saveState (source));

    EXPECT_TRUE (sameValues (rawValues (restored), awayFromDefaults));
    EXPECT_EQ (restored.getCurrentPresetName(), "MY MIX");
    EXPECT_EQ (restored.getCurrentProgram(), 8);
    EXPECT_EQ (restored.getTabLocks(), (1 << tabPunch) | (1 << tabLimit));
    EXPECT_FALSE (restored.isModifiedSincePreset());
    // A new instance counts from zero, so the single load must read 1.
    EXPECT_EQ (restored.getListen().getStateLoadCount(), 1);
    EXPECT_TRUE (ProcessorAccess::isProgramRestored (restored));
    // Comparing the second save byte for byte also covers whatever the getters above don't show.
    EXPECT_EQ (saveState (restored), saveState (source));
}

// One root tag and what must be current after loading it. The attribute text brings its own
// leading space, so an empty string leaves a bare root.
struct RootCase
{
    const char* what;
    const char* attributes;
    const char* presetName;
    int program;
    int locks;
};

// The name is settled first, then the program. "LOUD" is built in as program 3, so a stored 7 is
// ignored, while "loud" matches no built-in name and keeps the 7. Programs are clamped to 0..9, so
// 42 gives 9 and -3 gives 0. Locks keep their low five bits: 255 & 31 is 31, and -1, with every
// bit set, gives 31 too.
TEST (PluginState, RootAttributesFollowTheNameRuleClampAndMask)
{
    const RootCase cases[] = {
        {"a built-in name restores its own program", " preset=\"LOUD\" program=\"7\" locks=\"0\"", "LOUD", 3, 0},
        {"a user name keeps the stored program", " preset=\"MY MIX\" program=\"7\" locks=\"0\"", "MY MIX", 7, 0},
        {"the name rule counts case", " preset=\"loud\" program=\"7\"", "loud", 7, 0},
        {"no attributes at all", "", "DEFAULT", 0, 0},
        {"a missing name means DEFAULT, whose program wins", " program=\"5\" locks=\"3\"", "DEFAULT", 0, 3},
        {"program above the range", " preset=\"X\" program=\"42\"", "X", 9, 0},
        {"program below the range", " preset=\"X\" program=\"-3\"", "X", 0, 0},
        {"program as a fraction", " preset=\"X\" program=\"7.9\"", "X", 7, 0},
        {"program as text", " preset=\"X\" program=\"seven\"", "X", 0, 0},
        {"program beyond an int", " preset=\"X\" program=\"99999999999999999999\"", "X", 9, 0},
        {"program at the lowest int", " preset=\"X\" program=\"-2147483648\"", "X", 0, 0},
        {"locks with extra bits", " preset=\"X\" locks=\"255\"", "X", 0, 31},
        {"locks negative", " preset=\"X\" locks=\"-1\"", "X", 0, 31},
        {"an empty name is a name", " preset=\"\" program=\"4\"", "", 4, 0},
    };

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        loadState (processor, wrapAsStateBlock (makeStateXml (c.attributes, {{"push", "120"}})));
        EXPECT_EQ (processor.getCurrentPresetName(), c.presetName) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.what;
        EXPECT_EQ (processor.getTabLocks(), c.locks) << c.what;
        // Odd root attributes must not stop the parameters from loading.
        EXPECT_EQ (raw (processor, pPush), 120.0f) << c.what;
    }
}

TEST (PluginState, ALowerCaseRootIsAcceptedAndSavedUnderTheUsualName)
{
    AurvelProcessor processor;
    // The tag is matched without regard to case, but the next save writes it in capitals again, so
    // the loaded spelling isn't carried along.
    loadState (processor, wrapAsStateBlock ("<aurvel preset=\"MINE\" program=\"2\" locks=\"1\">"
                                            "<PARAM id=\"push\" value=\"150.0\"/></aurvel>"));

    EXPECT_EQ (raw (processor, pPush), 150.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "MINE");
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (processor.getTabLocks(), 1);
    EXPECT_TRUE (stateText (saveState (processor)).contains ("<AURVEL preset=\"MINE\" program=\"2\" locks=\"1\">"));
}

TEST (PluginState, SavedRootAttributesKeepTheirOrderWhateverTheLoadedOrder)
{
    AurvelProcessor processor;
    // The attributes arrive as locks, program, preset and must leave as preset, program, locks.
    // Saves are compared byte for byte, so a different order would count as a different state.
    loadState (processor, wrapAsStateBlock (makeStateXml (" locks=\"2\" program=\"6\" preset=\"MINE\"", {})));
    EXPECT_TRUE (stateText (saveState (processor)).contains ("<AURVEL preset=\"MINE\" program=\"6\" locks=\"2\">"));
}

TEST (PluginState, LegacyWidthFillsTheThreeUpperBands)
{
    // A state's XML and the values expected in the three bands that "width" can fill.
    struct WidthCase
    {
        const char* what;
        juce::String xml;
        float lowMid, highMid, high;
    };
    // "width" counts only when no band is present. With "width" 80 and "wlowmid" 60, the other two
    // bands go to their default of 100, not to 80. A "width" without a value also gives 100.
    const WidthCase cases[] = {
        {"width 80 and no band values", makeStateXml ("", {{"push", "90"}, {"width", "80"}}), 80, 80, 80},
        {"width without a value", makeStateXml ("", {{"width", nullptr}}), 100, 100, 100},
        {"the bands win over width",
         makeStateXml ("", {{"width", "80"}, {"wlowmid", "60"}, {"whimid", "70"}, {"whigh", "75"}}), 60, 70, 75},
        {"one band present is enough to ignore width", makeStateXml ("", {{"width", "80"}, {"wlowmid", "60"}}), 60, 100,
         100},
        {"width comes last", makeStateXml ("", {{"push", "90"}, {"mix", "50"}, {"width", "120"}}), 120, 120, 120},
    };

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        // Everything starts away from its default, so a 100 or a 0 found afterwards was put there
        // by the load and isn't left over.
        setEveryParameterAwayFromDefaults (processor);
        loadState (processor, wrapAsStateBlock (c.xml));
        EXPECT_EQ (raw (processor, pWidthLowMid), c.lowMid) << c.what;
        EXPECT_EQ (raw (processor, pWidthHighMid), c.highMid) << c.what;
        EXPECT_EQ (raw (processor, pWidthHigh), c.high) << c.what;
        EXPECT_EQ (raw (processor, pWidthLow), 0.0f) << c.what << ": wlow takes nothing from width";
    }
}

// A state describes the whole plug-in, so whatever it leaves out is reset. A user preset differs:
// parameters missing from its file stay as they were.
TEST (PluginState, AParameterWithoutChildOrValueGoesToItsDefault)
{
    AurvelProcessor processor;
    setEveryParameterAwayFromDefaults (processor);
    loadState (processor,
               wrapAsStateBlock (makeStateXml (" preset=\"X\"", {{"push", "140"}, {"mix", nullptr}, {"glue", "1"}})));

    EXPECT_EQ (raw (processor, pPush), 140.0f);
    EXPECT_EQ (raw (processor, pGlue), 1.0f);
    EXPECT_EQ (raw (processor, pMix), 100.0f) << "a child without a value";
    EXPECT_EQ (raw (processor, pDrive), 0.0f) << "no child at all";
    EXPECT_EQ (raw (processor, pTarget), 0.0f) << "the target is restored like the rest";
    EXPECT_FALSE (processor.isModifiedSincePreset());

    // Every parameter is written back with its value, so the next save holds all of them.
    const auto xml = juce::parseXML (stateText (saveState (processor)));
    for (const auto* id : parameterIds)
    {
        const auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_TRUE (child->hasAttribute ("value")) << id;
    }
}

TEST (PluginState, LocksDoNotHoldBackALoad)
{
    AurvelProcessor source;
    setEveryParameterAwayFromDefaults (source);
    const auto state = saveState (source);

    AurvelProcessor processor;
    // Every tab is locked here, while the source has none locked. If locks held back a load as
    // they do for user presets, the values below would stay at their defaults.
    for (int tab = 0; tab < numTabs; ++tab)
        processor.toggleTabLock (tab);
    loadState (processor, state);

    EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults));
    EXPECT_EQ (processor.getTabLocks(), 0) << "the locks themselves come from the state";
}

TEST (PluginState, ALoadSwitchesHearBackToTheProcessedSoundAndCountsItself)
{
    AurvelProcessor source;
    const auto state = saveState (source);

    AurvelProcessor processor;
    processor.setHearMode (Before);
    loadState (processor, state);
    EXPECT_EQ (processor.getHearMode(), Processed);

    // The second round starts from the other mode and loads the same block again. The count must
    // still reach 2, because it counts loads and not changes.
    processor.setHearMode (SameLoud);
    loadState (processor, state);
    EXPECT_EQ (processor.getHearMode(), Processed);
    EXPECT_EQ (processor.getListen().getStateLoadCount(), 2);
}

TEST (PluginState, RejectedBlocksChangeNothing)
{
    // If accepted, this state would change the name, program, locks and "push" set up below, so
    // even a partly applied block shows.
    const auto valid = makeStateXml (" preset=\"LOUD\" program=\"3\" locks=\"31\"", {{"push", "10"}});
    // Overwrites bytes 4 to 7, the stored length, and leaves the rest intact. The swap keeps the
    // number little-endian on any machine.
    auto withLength = [] (const juce::String& text, juce::uint32 length)
    {
        auto block = wrapAsStateBlock (text);
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };
    // Copies only the start of a block. Its stored length still claims the whole text.
    auto firstBytes = [] (const juce::MemoryBlock& block, size_t count)
    { return juce::MemoryBlock (block.getData(), count); };
    // Replaces the four-byte mark at the front, leaving length and text valid.
    auto withMagic = [] (const juce::String& text, const char* magic)
    {
        auto block = wrapAsStateBlock (text);
        block.copyFrom (magic, 0, 4);
        return block;
    };

    struct RejectedCase
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // Each case breaks one thing, from the header through the XML to the root's name. 0x80000000
    // is the lowest value of a signed 32-bit integer, hence "negative". The last case shows that
    // the root's whole name is compared, not just its beginning.
    const RejectedCase cases[] = {
        {"empty", {}},
        {"only the header", firstBytes (wrapAsStateBlock (valid), 8)},
        {"the header and one byte", firstBytes (wrapAsStateBlock (valid), 9)},
        {"another magic number", withMagic (valid, "VC1!")},
        {"zero length", withLength (valid, 0)},
        {"negative length", withLength (valid, 0x80000000u)},
        {"text that is not XML", wrapAsStateBlock ("preset=LOUD push=10")},
        {"XML cut short", wrapAsStateBlock (valid.dropLastCharacters (10))},
        {"another root", wrapAsStateBlock ("<OTHER preset=\"LOUD\"><PARAM id=\"push\" value=\"10\"/></OTHER>")},
        {"a root that merely starts the same",
         wrapAsStateBlock ("<AURVEL2><PARAM id=\"push\" value=\"10\"/></AURVEL2>")},
    };

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        setEveryParameterAwayFromDefaults (processor);
        processor.setCurrentPresetName ("BEFORE");
        processor.toggleTabLock (tabGlue);
        processor.setHearMode (Before);
        const auto before = observe (processor);

        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_TRUE (observe (processor) == before) << c.what;
        // An accepted load would have switched this to Processed.
        EXPECT_EQ (processor.getHearMode(), Before) << c.what;
        EXPECT_FALSE (ProcessorAccess::isProgramRestored (processor)) << c.what;
    }
}

TEST (PluginState, ALengthBeyondTheBlockReadsWhatIsThere)
{
    const auto text = makeStateXml (" preset=\"MINE\"", {{"push", "60"}});
    auto block = wrapAsStateBlock (text);
    // The claim of 1000000 bytes is far more than the block holds, so reading has to stop at the
    // block's real end. Unlike a zero or negative length, this one is accepted.
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 1000000);

    AurvelProcessor processor;
    loadState (processor, block);
    EXPECT_EQ (raw (processor, pPush), 60.0f);
    EXPECT_EQ (processor.getCurrentPresetName(), "MINE");
}

// A program selected on a host thread can be left for the timer step to apply. A load that follows
// has to cancel such a request, or the next step would put factory values over the restored ones.
TEST (PluginState, AProgramRequestedBeforeALoadDoesNotOverwriteTheRestoredValues)
{
    struct PendingCase
    {
        const char* what;
        int requested;
    };
    // In the first case the program number is 6 either way, so only the values can reveal an
    // overwrite. In the second, the number and the name would change as well.
    const PendingCase cases[] = {
        {"the host re-selects the restored program first", 6},
        {"the host selects another program first", 2},
    };

    AurvelProcessor source;
    source.setCurrentProgram (6);
    setEveryParameterAwayFromDefaults (source);
    const auto state = saveState (source);

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        std::thread host (
            [&]
            {
                processor.setCurrentProgram (c.requested);
                loadState (processor, state);
            });
        // Joining first fixes the order as request, load, timer step, so the outcome doesn't
        // depend on scheduling.
        host.join();

        // This is where a surviving request would take effect. Without the step the checks could
        // pass too early.
        ProcessorAccess::runTimerStep (processor);
        EXPECT_TRUE (sameValues (rawValues (processor), awayFromDefaults)) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), 6) << c.what;
        EXPECT_EQ (processor.getCurrentPresetName(), "PUNCHY") << c.what;
        EXPECT_FALSE (processor.isModifiedSincePreset()) << c.what;
    }
}

// The opposite order to the test above: the later call wins, so a load may drop only requests made
// before it.
TEST (PluginState, AProgramRequestedAfterALoadStillApplies)
{
    AurvelProcessor source;
    source.setCurrentProgram (6);
    setEveryParameterAwayFromDefaults (source);

    AurvelProcessor processor;
    std::thread host (
        [&]
        {
            loadState (processor, saveState (source));
            processor.setCurrentProgram (1);
        });
    host.join();

    ProcessorAccess::runTimerStep (processor);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    // Program 1 sets 50, whereas the loaded state holds 137.
    EXPECT_EQ (raw (processor, pPush), 50.0f);
}

} // namespace
} // namespace aurvel
