// Preset files that no version of this product writes: each loads as a preset would or changes
// nothing, never hangs, and leaves every parameter finite and inside its range.

#include "CoreTestSupport.h"
#include "UserPresetFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#if JUCE_LINUX || JUCE_MAC
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

using HostilePresetFiles = UserPresetFolderTest;

// The children go in verbatim, so a case can break the document at any point. Root attributes need
// a leading space.
std::string presetDocument (const std::string& children, const std::string& rootAttributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<AURVEL" + rootAttributes + ">\r\n" + children +
           "</AURVEL>\r\n";
}

std::string repeated (const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST_F (HostilePresetFiles, AbsurdNumbersBecomeDefaultsOrAreClamped)
{
    struct NumberCase
    {
        const char* text;
        float push, glue, ceiling; // ranges 0..200 (default 100), 0..3 (2), -3..0 (-1)
    };
    // Text that reads as NaN or infinity gives the default, while a finite number is clamped, even
    // one too large for a float such as 1e39. Otherwise the leading number counts: "12abc" reads
    // as 12, so push becomes 12, glue stops at 3 and ceiling at 0. Text without a leading number
    // reads as 0, and "0x10" stops at the x. "2.6" shows the rounding, with push and glue both
    // landing on 3.
    const NumberCase cases[] = {
        {"nan", 100, 2, -1},  {"-nan", 100, 2, -1}, {"inf", 100, 2, -1}, {"-inf", 100, 2, -1}, {"1e99999", 100, 2, -1},
        {"1e308", 200, 3, 0}, {"-1e308", 0, 0, -3}, {"1e39", 200, 3, 0}, {"-0", 0, 0, 0},      {"0x10", 0, 0, 0},
        {"", 0, 0, 0},        {"12abc", 12, 3, 0},  {"1e-320", 0, 0, 0}, {"2.6", 3, 3, 0},     {"base64:AAAA", 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        const std::string value = c.text;
        writePresetBytes ("NUMBERS.aurvel", presetDocument ("  <PARAM id=\"push\" value=\"" + value +
                                                            "\"/>\r\n"
                                                            "  <PARAM id=\"glue\" value=\"" +
                                                            value +
                                                            "\"/>\r\n"
                                                            "  <PARAM id=\"ceiling\" value=\"" +
                                                            value + "\"/>\r\n"));
        AurvelProcessor processor;
        loadUserPreset (processor, "NUMBERS");
        // Push and glue land on whole steps and are compared exactly; ceiling is allowed a few
        // units of float rounding.
        EXPECT_EQ (raw (processor, pPush), c.push) << "\"" << c.text << "\"";
        EXPECT_EQ (raw (processor, pGlue), c.glue) << "\"" << c.text << "\"";
        EXPECT_FLOAT_EQ (raw (processor, pCeiling), c.ceiling) << "\"" << c.text << "\"";
        EXPECT_TRUE (allParametersFiniteAndInRange (processor)) << c.text;
    }
}

TEST_F (HostilePresetFiles, StructuresTooBigOrTooDeepChangeNothingWhileOddEncodingsLoad)
{
    // The valid setting that most cases carry next to the odd part: if the file is accepted, push
    // has to become 150.
    const std::string push150 = "  <PARAM id=\"push\" value=\"150\"/>\r\n";
    // Writes the little-endian byte-order mark, then each character followed by a zero byte, so
    // "A" becomes 41 00. This is right for ASCII input only.
    auto utf16 = [] (const std::string& ascii)
    {
        std::string bytes = "\xff\xfe";
        for (const char c : ascii)
            bytes += std::string{c, '\0'};
        return bytes;
    };

    struct FileCase
    {
        const char* what;
        std::string bytes;
        // True means push must arrive at 150; false means that the whole observable state must
        // stay as it was.
        bool loads;
    };
    // Several cases come in pairs that pin down a limit: 400 extra children load and 600 do not.
    // The overlong form C1 81 spells "A" (hex 41) in two bytes where UTF-8 allows only one, so it
    // is refused, while the two-byte letters of the next case are valid. The zero-byte case passes
    // its length of 31 explicitly, because a string built from the bare literal would end at the
    // zero.
    const FileCase cases[] = {
        {"nesting 100000 deep", presetDocument (repeated ("<a>", 100000) + repeated ("</a>", 100000) + push150), false},
        {"an entity that hides nesting 100000 deep", presetDocument ("&" + repeated ("<a>", 100000) + ";" + push150),
         false},
        {"600 unknown children", presetDocument (repeated ("<PARAM id=\"x\" value=\"1\"/>", 600) + push150), false},
        {"400 unknown children", presetDocument (repeated ("<PARAM id=\"x\" value=\"nan\"/>", 400) + push150), true},
        {"more than 64 kB", presetDocument (push150 + std::string (70000, ' ')), false},
        {"a document type with an entity that names itself",
         "<!DOCTYPE AURVEL [<!ENTITY e \"&e;\">]>" + presetDocument ("<PARAM id=\"push\" value=\"&e;\"/>" + push150),
         false},
        {"a document type that points at a file",
         "<!DOCTYPE AURVEL SYSTEM \"/etc/hostname\">" + presetDocument ("<PARAM id=\"&x;\" value=\"1\"/>" + push150),
         false},
        {"a processing instruction followed by text, on which the parser would loop for ever",
         presetDocument ("<?xml version=\"1.0\"?>/>" + push150), false},
        {"a byte-order mark in front", "\xef\xbb\xbf" + presetDocument (push150), true},
        {"UTF-16 with its byte-order mark", utf16 (presetDocument (push150)), true},
        {"bytes that are not UTF-8 in an attribute", presetDocument (push150, " preset=\"\xe9\xff\""), false},
        {"an overlong form", presetDocument (push150, " preset=\"\xc1\x81\""), false},
        {"well-formed letters beyond ASCII", presetDocument (push150, " preset=\"\xc3\x89T\xc3\x89\""), true},
        {"a lead byte as the very last byte", presetDocument (push150) + "\xf0", false},
        {"a zero byte inside", presetDocument (std::string ("<PARAM id=\"push\0\" value=\"150\"/>", 31)), false},
    };

    for (const auto& c : cases)
    {
        writePresetBytes ("HOSTILE.aurvel", c.bytes);
        AurvelProcessor processor;
        // 77 is neither the default of 100 nor the 150 in the files, so a reset to defaults shows
        // up as clearly as a partial load.
        setRaw (processor, pPush, 77.0f);
        const auto before = observe (processor);

        loadUserPreset (processor, "HOSTILE");
        if (c.loads)
            EXPECT_EQ (raw (processor, pPush), 150.0f) << c.what;
        else
            EXPECT_TRUE (observe (processor) == before) << c.what;
        EXPECT_TRUE (allParametersFiniteAndInRange (processor)) << c.what;
    }
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (HostilePresetFiles, APipeOrADeviceNamedLikeAPresetIsNotOpened)
{
    ASSERT_TRUE (folder().createDirectory().wasOk());
    const auto pipe = folder().getChildFile ("PIPE.aurvel");
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
    // opened this file would hang.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Reading this device never reaches an end, so a loader that read it whole would not finish
    // either.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder().getChildFile ("ZERO.aurvel"), true));

    // Should a reader ever block on the pipe, this writer lets it go after a while, so the test fails instead of
    // hanging.
    std::atomic<bool> done{false};
    std::thread rescuer (
        [&]
        {
            // Waits up to 50 times 100 ms, about five seconds. That is well past the two-second
            // limit below, so a blocked load is freed but still fails the test.
            for (int i = 0; i < 50 && !done; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            // With O_NONBLOCK the open fails at once when nobody is reading, so this thread cannot
            // get stuck itself. If a reader is waiting, opening and closing the pipe gives it an
            // end of file.
            const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close (fd);
        });

    AurvelProcessor processor;
    const auto before = observe (processor);
    const auto started = std::chrono::steady_clock::now();
    loadUserPreset (processor, "PIPE");
    loadUserPreset (processor, "ZERO");
    // Taken before the join, so the time spent waiting for the helper thread is not counted.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Must be set before the join, which would otherwise last for the full five seconds.
    done = true;
    rescuer.join();

    EXPECT_LT (elapsed, std::chrono::seconds (2));
    EXPECT_TRUE (observe (processor) == before);
}
#endif

TEST_F (HostilePresetFiles, TheFuzzSeedsAndAnyFoundCrashesLoadWithoutHarm)
{
    const juce::File corpus (AURVEL_FUZZ_CORPUS);
    int files = 0;
    // Reads the seeds in the corpus and the files in a regressions folder beside it. Only the top
    // level of each is searched.
    for (const auto& source :
         {corpus.getChildFile ("preset"), corpus.getSiblingFile ("regressions").getChildFile ("preset")})
    {
        for (const auto& file : source.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            // The size is passed along so that zero bytes within a seed survive the copy.
            writePresetBytes ("SEED.aurvel", std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));

            // A new processor for each file keeps one seed's settings from affecting the next.
            // Whether a seed loads is left open; only the parameter ranges are checked.
            AurvelProcessor processor;
            loadUserPreset (processor, "SEED");
            EXPECT_TRUE (allParametersFiniteAndInRange (processor)) << file.getFileName();
            ++files;
        }
    }
    // A missing folder simply yields no files, and without this check the test would then pass
    // having loaded nothing.
    EXPECT_GT (files, 0) << "the seed corpus is missing";
}

} // namespace
} // namespace aurvel
