// The built LV2 bundle in a lilv host: what it renders against the command line's render of the same
// file and settings (sample for sample once its latency is taken off), its ports, presets and states.

#include "LilvHost.h"

#include <ChainTypes.h>
#include <ParameterTable.h>
#include <SignalChain.h>
#include <SynthesizedMix.h>
#include <WavFile.h>

#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace aurvel::lv2test
{
namespace
{
namespace fs = std::filesystem;
using Channels = std::vector<std::vector<float>>;
using Settings = std::vector<std::pair<std::string, float>>;

// Followed by a number counted from 1, while programs count from 0.
const char* const presetUriPrefix = "urn:kestrow:aurvel:preset";
const char* const presetNameKey = "urn:kestrow:aurvel#presetName";
const char* const programKey = "urn:kestrow:aurvel#program";
const char* const tabLocksKey = "urn:kestrow:aurvel#tabLocks";

// The framework-era state in the fixture: preset WARM with these values, and the EQ and WIDTH locks.
const Settings fixtureSettings{{"push", 137},  {"low", 2.4f}, {"glue", 3}, {"ceiling", -2.4f},
                               {"whigh", 120}, {"drive", 12}, {"mix", 73}};

// A folder of this run's own (made unique by mkdtemp, as runs in other sandboxes may share both
// the temporary folder and process ids), removed when the program ends.
fs::path scratchFolder()
{
    struct Scratch
    {
        fs::path path;
        Scratch()
        {
            // mkdtemp writes the folder's real name over the six X characters, so it needs this
            // writable string. If it fails, path stays empty.
            std::string pattern = (fs::temp_directory_path() / "aurvel-lv2-tests-XXXXXX").string();
            if (mkdtemp (pattern.data()) != nullptr)
                path = pattern;
        }
        ~Scratch()
        {
            // The error_code overload reports a failed removal without throwing, as an exception
            // leaving a destructor would end the program.
            std::error_code ignored;
            if (!path.empty())
                fs::remove_all (path, ignored);
        }
    };
    // Made on the first call and shared by later ones, so the folder lasts until static objects
    // are destroyed.
    static const Scratch scratch;
    return scratch.path;
}

// In frames, written out rather than asked of the plug-in, so that a change in its latency shows
// up as a failure. Any rate but the first two gets the figure for 96000.
int expectedLatency (double rate)
{
    return rate == 44100.0 ? 82 : rate == 48000.0 ? 88 : 160;
}

Channels stimulus (double rate, int channels = 2)
{
    // 1.2 seconds of audio: 57600 frames at 48000 Hz.
    const auto mix = synthesizeMix (MixRecipe::leadSong, rate, (int) (1.2 * rate));
    Channels audio{mix.left, mix.right};
    if (channels == 1)
    {
        // The mono signal is the mean of both sides, so 0.4 and 0.2 give 0.3.
        for (size_t i = 0; i < audio[0].size(); ++i)
            audio[0][i] = 0.5f * (audio[0][i] + audio[1][i]);
        audio.resize (1);
    }
    return audio;
}

// Nine significant digits are enough to read back the identical float: 2.4f becomes 2.4000001.
// Fewer could give the command line a slightly different setting from the one on the port, and the
// comparison is exact.
std::string settingText (float value)
{
    std::ostringstream text;
    text.precision (9);
    text << value;
    return text.str();
}

// aurvel-cli render of the input with the given options and settings, as 32-bit float.
Channels renderWithCli (const Channels& input, double rate, const std::string& options, const Settings& settings)
{
    // Gives each render its own file names, such as cli-1-in.wav and cli-1-out.wav. The counter is
    // not synchronized, so calls must stay on one thread.
    static int count = 0;
    const auto base = scratchFolder() / ("cli-" + std::to_string (++count));
    wav::Audio audio{(int) rate, input};
    std::string error;
    // EXPECT is used throughout because ASSERT returns without a value, which a function returning
    // Channels does not allow.
    EXPECT_TRUE (wav::write (base.string() + "-in.wav", audio, error)) << error;
    // The quotes keep a path with spaces together as one word for the shell.
    std::string command = std::string ("'") + AURVEL_CLI_PATH + "' render '" + base.string() + "-in.wav' '" +
                          base.string() + "-out.wav' --bits 32f " + options;
    for (const auto& [id, value] : settings)
        command += " --set " + id + "=" + settingText (value);
    command += " > '" + base.string() + ".log' 2>&1";
    EXPECT_EQ (std::system (command.c_str()), 0) << command;
    wav::Audio out;
    EXPECT_TRUE (wav::read (base.string() + "-out.wav", out, error)) << error;
    return out.channels;
}

// The plug-in's output, its latency taken off, against the reference; the first difference if any.
testing::AssertionResult equalAfterLatency (const Channels& plugin, const Channels& reference, int latency)
{
    if (plugin.size() != reference.size())
        return testing::AssertionFailure() << plugin.size() << " channels against " << reference.size();
    // Frame i + latency of the plug-in is held against frame i of the reference, with exact
    // equality, so a NaN fails too. With 57600 frames and a latency of 88, plug-in frames 88 to
    // 57599 meet reference frames 0 to 57511; the last 88 reference frames have no counterpart and
    // are not compared.
    for (size_t c = 0; c < plugin.size(); ++c)
        for (size_t i = 0; i + (size_t) latency < plugin[c].size() && i < reference[c].size(); ++i)
            if (plugin[c][i + (size_t) latency] != reference[c][i])
                return testing::AssertionFailure() << "channel " << c << " frame " << i << ": "
                                                   << plugin[c][i + (size_t) latency] << " against " << reference[c][i];
    return testing::AssertionSuccess();
}

// The setting names serve both as port symbols here and as --set names in renderWithCli(), so one
// list can drive both sides.
void apply (HostedLv2& host, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        host.set (id, value);
}

//==============================================================================
struct RenderCase
{
    double rate;
    // Repeated from the start until the input is used up, as render() does.
    std::vector<int> blocks;
    HostFeatures features;
};

// Lets GoogleTest name the failing case in readable form, for example "96000 Hz, blocks 512, no
// features, maxBlockLength 0".
std::ostream& operator<< (std::ostream& out, const RenderCase& c)
{
    out << c.rate << " Hz, blocks";
    for (int b : c.blocks)
        out << " " << b;
    return out << (c.features.uridMap ? "" : ", no features") << ", maxBlockLength " << c.features.maxBlockLength;
}

class Lv2Render : public testing::TestWithParam<RenderCase>
{
};

// Set on the ports before the first run, as lv2file -p and jalv -c do.
TEST_P (Lv2Render, EqualsTheCommandLineAfterTheLatency)
{
    const auto& param = GetParam();
    const Settings settings{{"push", 150}, {"low", 1.5f}, {"punch", 40}, {"glue", 3}, {"limit", 1}, {"whigh", 120}};
    const auto input = stimulus (param.rate);

    HostedLv2 host (param.rate, param.features);
    // Must stop the test here: without an instance the port map is empty, so set() would throw.
    ASSERT_TRUE (host.valid());
    apply (host, settings);
    const auto output = host.render (input, param.blocks);

    // Read after the render, once the plug-in has run and had the chance to write its output port.
    EXPECT_EQ (host.output ("latency"), (float) expectedLatency (param.rate));
    EXPECT_TRUE (
        equalAfterLatency (output, renderWithCli (input, param.rate, "", settings), expectedLatency (param.rate)));
}

// Each rate runs with blocks of 1, 37, 512 and 4096 frames, so a result that depends on where
// blocks begin shows up as a differing sample. The pair {false, 0} gives the plug-in an empty
// feature list, and {true, 0} gives it the URID features without a block length.
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, Lv2Render,
                          testing::Values (RenderCase{44100, {1}, {true, 1}}, RenderCase{44100, {37}, {false, 0}},
                                           RenderCase{44100, {512}, {true, 512}}, RenderCase{44100, {4096}, {true, 0}},
                                           RenderCase{48000, {1}, {true, 0}}, RenderCase{48000, {37}, {true, 37}},
                                           RenderCase{48000, {512}, {true, 0}}, RenderCase{48000, {4096}, {true, 4096}},
                                           RenderCase{96000, {1}, {true, 1}}, RenderCase{96000, {37}, {true, 0}},
                                           RenderCase{96000, {512}, {false, 0}},
                                           RenderCase{96000, {4096}, {true, 4096}},
                                           // Varying lengths, some past the largest the host announced.
                                           RenderCase{48000, {37, 1, 512, 4096, 100, 0, 7}, {true, 512}}));

//==============================================================================
// Settings changed on the ports between blocks take effect at that block, as the chain runs them.
TEST (Lv2Ports, ChangesBetweenBlocksTakeEffectAtThatBlock)
{
    const double rate = 48000;
    const std::vector<int> blocks{37, 1, 512, 4096, 100};
    // Keys count blocks through the repeats of the list, whose five lengths add up to 4746 frames.
    // Block 7 is therefore the third entry of the second pass, 512 frames starting at 4784. The
    // bypass lasts from block 20, at frame 18984, up to block 26, at frame 23767.
    const HostedLv2::PortChanges changes{{0, {{"push", 120}, {"glue", 1}}},
                                         {3, {{"push", 180}, {"drive", 30}}},
                                         {7, {{"glue", 0}, {"mix", 80}}},
                                         {8, {{"punch", -50}, {"limit", 1}}},
                                         {12, {{"push", 60}}},
                                         {20, {{"enabled", 0}}},
                                         {26, {{"enabled", 1}}}};
    const auto input = stimulus (rate);

    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    const auto output = host.render (input, blocks, changes);

    // The same blocks through the chain alone, with the same values before the same blocks.
    SignalChain chain;
    chain.prepare (rate, 2);
    std::array<float, numParameters> values{};
    // The chain starts from the table's defaults, matching the host, whose ports start at the
    // defaults the bundle declares.
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = parameterTable()[(size_t) i].defaultValue;
    bool enabled = true;
    // A copy of the input, which the chain then processes in place.
    Channels expected = input;
    size_t at = 0;
    for (size_t b = 0; at < expected[0].size(); ++b)
    {
        if (const auto change = changes.find (b); change != changes.end())
            for (const auto& [symbol, value] : change->second)
            {
                // This one switches the whole chain, so it is kept apart from the parameter
                // values.
                if (symbol == "enabled")
                    enabled = value > 0.5f;
                for (int i = 0; i < numParameters; ++i)
                    if (symbol == parameterIds[(size_t) i])
                        values[(size_t) i] = value;
            }
        // Must follow the same rule as HostedLv2::render(), repeats and shortened last block
        // included, or the changes would land on different frames.
        const int n = (int) std::min (blocks[b % blocks.size()], (int) (expected[0].size() - at));
        float* channels[2] = {expected[0].data() + at, expected[1].data() + at};
        // While bypassed the chain still processes each block, with neutral settings, so its inner
        // state keeps moving with the audio.
        chain.process (channels, 2, n, enabled ? settingsFromRawValues (values, Processed) : ChainSettings::neutral());
        at += (size_t) n;
    }
    // Latency 0, because both sides are outputs of the chain and carry the same delay, so they are
    // compared from their first frame.
    EXPECT_TRUE (equalAfterLatency (output, expected, 0));
}

TEST (Lv2Ports, MonoHostConfigurationEqualsTheCommandLineOnAMonoFile)
{
    const double rate = 48000;
    const auto input = stimulus (rate, 1);
    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    // Has to come before render(), which then makes one channel and leaves the second input and
    // output ports without buffers.
    host.connectMono();
    host.set ("push", 140);
    const auto output = host.render (input, {256});
    EXPECT_TRUE (equalAfterLatency (output, renderWithCli (input, rate, "", {{"push", 140}}), expectedLatency (rate)));
}

TEST (Lv2Ports, BypassPassesTheInputThroughWithTheLatency)
{
    const double rate = 96000;
    const auto input = stimulus (rate);
    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    host.set ("enabled", 0);
    // A strong setting that must have no effect: the expected output is the bare input, 160 frames
    // late.
    host.set ("push", 200);
    const auto output = host.render (input, {480});
    EXPECT_EQ (host.output ("latency"), 160.0f);
    EXPECT_TRUE (equalAfterLatency (output, input, 160));
}

TEST (Lv2Ports, MeterOutputsShowWhatTheChainDoes)
{
    const double rate = 48000;
    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    host.set ("push", 200);
    host.set ("glue", 3);
    // Each run's outputs cover that run: the largest over the song is what a panel would have shown.
    const auto input = stimulus (rate);
    // Each meter starts from a low value, so that the maximum below picks up what the plug-in
    // reports.
    std::map<std::string, float> largest{
        {"loudness", -70}, {"limiter_reduction", 0}, {"glue_reduction", 0}, {"peak", -70}};
    // Whole blocks only: 57600 frames make 112 blocks, and the last 256 frames are left out.
    for (size_t at = 0; at + 512 <= input[0].size(); at += 512)
    {
        const Channels block{{input[0].begin() + (long) at, input[0].begin() + (long) at + 512},
                             {input[1].begin() + (long) at, input[1].begin() + (long) at + 512}};
        // One block makes one run, after which the meters can be read. The instance carries on
        // from call to call, so the song is heard as continuous.
        host.render (block, {512});
        for (auto& [symbol, value] : largest)
            value = std::max (value, host.output (symbol));
    }
    // Wide bounds, as the test asks whether the meters move plausibly and not for exact readings.
    // Reductions are positive amounts.
    EXPECT_GT (largest["loudness"], -30.0f);
    EXPECT_LT (largest["loudness"], 0.0f);
    EXPECT_GT (largest["limiter_reduction"], 0.5f);
    EXPECT_GT (largest["glue_reduction"], 0.0f);
    EXPECT_LE (largest["peak"], 0.0f);
    EXPECT_GT (largest["peak"], -6.0f);
}

TEST (Lv2Ports, OutOfRangeAndNonFiniteValuesAreClampedOrIgnored)
{
    const double rate = 44100;
    const auto input = stimulus (rate);
    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    host.set ("push", 1.0e9f);
    host.set ("low", std::nanf (""));
    host.set ("glue", -7);
    const auto output = host.render (input, {300});
    // The command line gets what the plug-in should have made of the ports: push held at 200, glue
    // at 0, and low left out because its NaN must leave the default in place.
    EXPECT_TRUE (equalAfterLatency (output, renderWithCli (input, rate, "", {{"push", 200}, {"glue", 0}}), 82));
}

//==============================================================================
TEST (Lv2Presets, EveryBuiltInPresetRendersAsItsProgram)
{
    const double rate = 48000;
    const auto input = stimulus (rate);
    // The first program, one from the middle and the last of the ten.
    for (int program : {0, 4, 9})
    {
        SCOPED_TRACE (program);
        HostedLv2 host (rate);
        ASSERT_TRUE (host.valid());
        // Program 4 is loaded from the preset URI ending in 5.
        host.loadPreset (presetUriPrefix + std::to_string (program + 1));
        EXPECT_EQ (host.stateValue (programKey), std::to_string (program));
        const auto output = host.render (input, {37, 512});
        EXPECT_TRUE (
            equalAfterLatency (output, renderWithCli (input, rate, "--program " + std::to_string (program), {}), 88));
    }
}

TEST (Lv2Presets, PresetsAreListedWithTheProgramNames)
{
    auto& world = BundleWorld::get();
    LilvNode* presetClass = lilv_new_uri (world.world(), LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (world.plugin(), presetClass);
    lilv_node_free (presetClass);
    std::map<std::string, std::string> labels;
    LilvNode* label = lilv_new_uri (world.world(), LILV_NS_RDFS "label");
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        // Loads the preset's own data before its label is looked up.
        lilv_world_load_resource (world.world(), preset);
        LilvNode* name = lilv_world_get (world.world(), preset, label, nullptr);
        // A preset without a label is recorded as an empty string, since std::string cannot be
        // built from null.
        labels[lilv_node_as_uri (preset)] = name != nullptr ? lilv_node_as_string (name) : "";
        // lilv_world_get returns a node the caller owns, while the preset nodes belong to the
        // collection freed after the loop.
        lilv_node_free (name);
    }
    lilv_node_free (label);
    lilv_nodes_free (presets);
    ASSERT_EQ (labels.size(), 10u);
    // The index operator inserts an empty label for a missing URI, so a wrong URI fails the
    // comparison and does not crash.
    EXPECT_EQ (labels[std::string (presetUriPrefix) + "1"], "DEFAULT");
    EXPECT_EQ (labels[std::string (presetUriPrefix) + "5"], "RAP LOUD");
}

//==============================================================================
TEST (Lv2State, TheFrameworkBuildsStateRestoresWithItsSettingsNameAndLocks)
{
    const double rate = 48000;
    const auto input = stimulus (rate);
    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    host.restoreStateFile (AURVEL_LV2_FIXTURES "/framework-state.ttl");
    // The name, program and locks are read from what the plug-in would save now, which shows that
    // it took them over and did not merely accept the file.
    EXPECT_EQ (host.stateValue (presetNameKey), "WARM");
    EXPECT_EQ (host.stateValue (programKey), "7");
    EXPECT_EQ (host.stateValue (tabLocksKey), "9");
    // The ports sit at their defaults, which must not undo the restored settings.
    const auto output = host.render (input, {64});
    // The reference is built from the preset's name and the fixture's values, so a setting lost in
    // the restore changes the sound and fails here.
    EXPECT_TRUE (equalAfterLatency (output, renderWithCli (input, rate, "--preset WARM", fixtureSettings), 88));
}

TEST (Lv2State, SavedStateAndPortValuesRestoreTheSameInstance)
{
    const double rate = 44100;
    const auto input = stimulus (rate);
    std::string saved;
    {
        HostedLv2 host (rate);
        ASSERT_TRUE (host.valid());
        host.restoreStateFile (AURVEL_LV2_FIXTURES "/framework-state.ttl");
        // Runs on the restored settings first, so that the push set afterwards is a real change on
        // the port. It must replace the restored 137 and leave the other settings alone.
        host.render (input, {128});
        host.set ("push", 150);
        // Lets the plug-in run with the new port value before the state is saved.
        host.render (input, {128});
        saved = host.saveState();
    }
    EXPECT_NE (saved.find ("\"WARM\""), std::string::npos) << saved;

    HostedLv2 restored (rate);
    ASSERT_TRUE (restored.valid());
    restored.restoreState (saved);
    EXPECT_EQ (restored.stateValue (presetNameKey), "WARM");
    EXPECT_EQ (restored.stateValue (tabLocksKey), "9");
    // This reads the host's own control value, which lilv filled in through setPortValue() during
    // the restore.
    EXPECT_EQ (restored.get ("push"), 150.0f);
    auto settings = fixtureSettings;
    // Entry 0 is push, so this relies on the order of fixtureSettings.
    settings[0].second = 150;
    const auto output = restored.render (input, {128});
    EXPECT_TRUE (equalAfterLatency (output, renderWithCli (input, rate, "--preset WARM", settings), 82));
    // Saving again after a restore and a render must give the same text, character for character.
    EXPECT_EQ (restored.saveState(), saved);
}

} // namespace
} // namespace aurvel::lv2test

namespace aurvel::lv2test
{
namespace
{
//==============================================================================
// The host's audio thread runs and changes ports while another thread saves the state, and the
// bundle's message thread carries the ports into the parameter tree.
TEST (Lv2Threaded, StateSavedWhileAudioRunsAndPortsChange)
{
    const double rate = 48000;
    HostedLv2 host (rate);
    ASSERT_TRUE (host.valid());
    const auto input = stimulus (rate);
    std::atomic<bool> done{false};
    std::thread audio (
        [&]
        {
            // Push climbs by 5 a round and glue cycles through 0 to 3. The last round, 39, leaves
            // push at 195 and glue at 3, the values checked at the end.
            for (int round = 0; round < 40; ++round)
            {
                host.set ("push", (float) (round * 5));
                host.set ("glue", (float) (round % 4));
                // 2048 frames in blocks of 256 make eight runs between changes.
                host.render ({{input[0].begin(), input[0].begin() + 2048}, {input[1].begin(), input[1].begin() + 2048}},
                             {256});
            }
            done = true;
        });
    int saves = 0;
    while (!done)
    {
        // Calls the plug-in's save function from this thread while the other may be inside run();
        // no lock of the host stands between them.
        EXPECT_FALSE (host.stateValue ("urn:kestrow:aurvel#parameters").empty());
        ++saves;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    audio.join();
    // Fails if the audio thread finished before a single save was made, as the test would then
    // have shown nothing.
    EXPECT_GT (saves, 0);
    // After the join nothing changes the ports any more, so the saved values must be those of the
    // last round.
    const auto parameters = host.stateValue ("urn:kestrow:aurvel#parameters");
    // The space after the number keeps a longer one, such as 195.5, from matching.
    EXPECT_NE (parameters.find ("push=195 "), std::string::npos) << parameters;
    EXPECT_NE (parameters.find ("glue=3 "), std::string::npos) << parameters;
}

// Instances made and ended on threads of the host's own, while the others' timers run.
TEST (Lv2Threaded, InstancesMadeAndEndedOnHostThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back (
            [t]
            {
                for (int round = 0; round < 4; ++round)
                {
                    // The threads run at 44100, 48000 and 51900 Hz. Construction and destruction
                    // take turns on the world lock, while set() and render() run without it.
                    HostedLv2 host (44100.0 + 3900.0 * t);
                    EXPECT_TRUE (host.valid());
                    host.set ("push", 150);
                    host.render ({std::vector<float> (4096, 0.1f), std::vector<float> (4096, -0.1f)}, {512});
                    // Keeps the instance alive for a while, so that its life overlaps with
                    // instances being made and ended on the other threads.
                    std::this_thread::sleep_for (std::chrono::milliseconds (25));
                }
            });
    // A std::thread destroyed while still joinable ends the program, so each is joined before the
    // vector goes.
    for (auto& thread : threads)
        thread.join();
}
} // namespace
} // namespace aurvel::lv2test
