// State blocks that no version of this product writes: each loads as a state would or is ignored,
// and leaves every parameter finite and inside its range. The fuzz target explores the same ground;
// these cases and its seed corpus run here on every build.

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace aurvel
{
namespace
{
using namespace aurvel::testing;

// A block from raw bytes, framed like the framework's but without the trailing zero.
juce::MemoryBlock frameWithoutTerminator (const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // Two 32-bit integers go in front of the text, eight bytes in all. JUCE streams write them
    // little-endian, so the first reaches the block as 56 43 32 21.
    out.writeInt (0x21324356);
    // The count covers the text alone. A terminating zero would add one to it, and none is written
    // here.
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    // While it writes, the stream may grow the block past the bytes it holds; flush trims it to
    // the exact length. It has to run before the return, as the stream's destructor runs after the
    // return value is formed. Without the trim a case could end in spare bytes and no longer test
    // a read at the very end of the block.
    out.flush();
    return block;
}

// Whatever a load did, saving and loading again must work and keep the ranges.
void expectSaneAfterLoad (AurvelProcessor& processor, const juce::String& what)
{
    EXPECT_TRUE (allParametersFiniteAndInRange (processor)) << what;
    // A fresh instance starts at defaults, so values that match the first processor's can only
    // have come through the saved state.
    AurvelProcessor again;
    loadState (again, saveState (processor));
    EXPECT_TRUE (allParametersFiniteAndInRange (again)) << what << ", saved and loaded again";
    EXPECT_TRUE (sameValues (rawValues (again), rawValues (processor))) << what << ", saved and loaded again";
}

// One text is loaded into three parameters at once, because their ranges tell the outcomes apart:
// a default, a clamp to either end, and a number read from the start of the text.
TEST (HostileState, AbsurdNumbersBecomeDefaultsOrAreClamped)
{
    struct NumberCase
    {
        const char* text;
        float push, glue, ceiling; // ranges 0..200 (default 100), 0..3 (2), -3..0 (-1)
    };
    // NaN and the infinities give the defaults 100, 2 and -1, and so does 1e99999, which overflows
    // even a double. 1e39 is too big for a float but finite as a double, so it clamps to the upper
    // ends 200, 3 and 0. "12abc" reads as 12: push takes 12, glue clamps to 3 and ceiling to 0.
    // "2.6" rounds to push's whole step, 3. Text with no leading number reads as 0.
    const NumberCase cases[] = {
        {"nan", 100, 2, -1},     {"NaN", 100, 2, -1},      {"-nan", 100, 2, -1},
        {"inf", 100, 2, -1},     {"-inf", 100, 2, -1},     {"Infinity", 100, 2, -1},
        {"1e308", 200, 3, 0},    {"-1e308", 0, 0, -3},     {"1e39", 200, 3, 0},
        {"1e99999", 100, 2, -1}, {"-0", 0, 0, 0},          {"0x10", 0, 0, 0},
        {"", 0, 0, 0},           {"12abc", 12, 3, 0},      {"  7", 7, 3, 0},
        {"1e-320", 0, 0, 0},     {"base64:AAAA", 0, 0, 0}, {"2.6", 3, 3, 0},
    };

    for (const auto& c : cases)
    {
        // A new processor for each row keeps the values of one row out of the next.
        AurvelProcessor processor;
        loadState (processor,
                   wrapAsStateBlock (makeStateXml ("", {{"push", c.text}, {"glue", c.text}, {"ceiling", c.text}})));
        EXPECT_EQ (raw (processor, pPush), c.push) << "\"" << c.text << "\"";
        EXPECT_EQ (raw (processor, pGlue), c.glue) << "\"" << c.text << "\"";
        // Push and glue move in whole steps and compare exactly. Ceiling has steps of 0.1, which a
        // float cannot hold exactly, so it gets the tolerant comparison.
        EXPECT_FLOAT_EQ (raw (processor, pCeiling), c.ceiling) << "\"" << c.text << "\"";
        expectSaneAfterLoad (processor, c.text);
    }
}

TEST (HostileState, NonFiniteValuesAreCaughtWhereverTheFrameworkWouldReadThem)
{
    struct PlaceCase
    {
        const char* what;
        juce::String xml;
    };
    // The first two rows show that neither the tag's case nor its name protects a parameter, since
    // the id is what counts. In the duplicate row the later NaN decides: push ends at its default
    // 100, not at the 50 given before it.
    const PlaceCase cases[] = {
        {"a lower-case param tag", "<AURVEL><param id=\"push\" value=\"nan\"/></AURVEL>"},
        {"any tag with a parameter id", "<AURVEL><X id=\"push\" value=\"inf\"/></AURVEL>"},
        {"the legacy width", makeStateXml ("", {{"width", "nan"}})},
        {"a later duplicate", makeStateXml ("", {{"push", "50"}, {"push", "nan"}})},
    };
    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        loadState (processor, wrapAsStateBlock (c.xml));
        EXPECT_TRUE (allParametersFiniteAndInRange (processor)) << c.what;
        EXPECT_EQ (raw (processor, pPush), 100.0f) << c.what;
        // Checked on all rows, but aimed at the one that sends "width": the low-mid width has to
        // stay at its default 100.
        EXPECT_EQ (raw (processor, pWidthLowMid), 100.0f) << c.what;
    }
}

// XML forbids repeating an attribute, yet such a block still loads, and the first value wins. Had
// the second ceiling value won, 90 would have clamped to 0, so reading -2.4 settles which one was
// used. For push the test asks just for a value in range that survives a save.
TEST (HostileState, AnAttributeGivenTwiceCountsOnceAsItWasRead)
{
    AurvelProcessor processor;
    loadState (processor, wrapAsStateBlock ("<AURVEL preset=\"FIRST\" preset=\"SECOND\" locks=\"1\" locks=\"2\">"
                                            "<PARAM id=\"ceiling\" value=\"-2.4\" value=\"90\"/>"
                                            "<PARAM id=\"push\" base64:value=\"AAAA\" value=\"60\"/></AURVEL>"));
    EXPECT_EQ (processor.getCurrentPresetName(), "FIRST");
    EXPECT_EQ (processor.getTabLocks(), 1);
    EXPECT_FLOAT_EQ (raw (processor, pCeiling), -2.4f);
    expectSaneAfterLoad (processor, "attributes given twice");
}

TEST (HostileState, EveryTruncationOfAStateIsIgnored)
{
    AurvelProcessor source;
    // With values away from the defaults and a name of its own, the source differs from the target
    // everywhere, so even a partly applied cut would show.
    setEveryParameterAwayFromDefaults (source);
    source.setCurrentPresetName ("SOURCE");
    const auto block = saveState (source);

    // One processor takes all the cuts in turn, so a small change left by any of them would still
    // be there at the next comparison.
    AurvelProcessor processor;
    processor.setCurrentPresetName ("BEFORE");
    const auto before = observe (processor);
    // The last byte is the terminating zero; everything shorter cuts the document.
    for (size_t length = 0; length + 1 < block.getSize(); ++length)
    {
        processor.setStateInformation (block.getData(), (int) length);
        // An assertion, not an expectation: once the state has changed, all later lengths would
        // fail too and bury the first one.
        ASSERT_TRUE (observe (processor) == before) << "cut to " << length << " bytes";
    }

    // For a block of 500 bytes the loop tried lengths 0 to 498, and this is 499. The document is
    // whole without its zero, so it must load, which also proves that the source block was a valid
    // one.
    processor.setStateInformation (block.getData(), (int) block.getSize() - 1);
    EXPECT_EQ (processor.getCurrentPresetName(), "SOURCE");
}

TEST (HostileState, StructuresTooBigOrTooDeepAreIgnoredWhileLargeHarmlessOnesLoad)
{
    // The builders below put this element after the bulky part, so push becomes 10 only if the
    // loader gets past that part. The default is 100, so the two outcomes cannot be confused.
    const std::string push10 = "<PARAM id=\"push\" value=\"10\"/>";
    auto repeated = [] (const std::string& piece, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // A depth of 2 gives <a><a></a></a> inside the root. The tags are balanced, so depth is the
    // one unusual thing about the document.
    auto nested = [&] (int depth)
    { return "<AURVEL>" + repeated ("<a>", depth) + repeated ("</a>", depth) + push10 + "</AURVEL>"; };
    // The unknown children carry NaN on purpose: at 400 of them the block must still load, so a
    // bad number under an id that nobody reads does no harm.
    auto flat = [&] (int children)
    { return "<AURVEL>" + repeated ("<PARAM id=\"unknown\" value=\"nan\"/>", children) + push10 + "</AURVEL>"; };
    // Names run a0, a1, a2 and so on, so none repeats and the count alone is tested.
    auto manyAttributes = [&] (int count)
    {
        std::string xml = "<AURVEL";
        for (int i = 0; i < count; ++i)
            xml += " a" + std::to_string (i) + "=\"\"";
        return xml + ">" + push10 + "</AURVEL>";
    };
    // A parser that takes everything from '&' to ';' as an entity name sees no nesting here, while
    // one that reads the tags sees all of it. The opening tags are never closed.
    auto entityHiddenNesting = [&] (int depth)
    { return "<AURVEL>&" + repeated ("<a>", depth) + ";" + push10 + "</AURVEL>"; };
    auto block = [] (const std::string& text) { return wrapAsStateBlock (juce::String (text)); };

    struct SizeCase
    {
        const char* what;
        juce::MemoryBlock block;
        bool loads;
    };
    // Depth and child count come as pairs, one row on each side of a limit: 20 levels load and
    // 100000 do not, 400 children load and 600 do not. Moving a limit past either number means
    // changing its row. The row with 10 MB of spaces ends in a tiny document, so its size is what
    // gets it refused.
    const SizeCase cases[] = {
        {"nesting 100000 deep", block (nested (100000)), false},
        {"nesting 20 deep", block (nested (20)), true},
        {"an entity that hides nesting 100000 deep", block (entityHiddenNesting (100000)), false},
        {"600 unknown children", block (flat (600)), false},
        {"400 unknown children", block (flat (400)), true},
        {"5000 root attributes", block (manyAttributes (5000)), true},
        {"10 MB of spaces before the root", block (std::string (10 * 1024 * 1024, ' ') + flat (1)), false},
        {"a document type with an entity that names itself",
         wrapAsStateBlock ("<!DOCTYPE AURVEL [<!ENTITY e \"&e;\">]><AURVEL preset=\"&e;\">"
                           "<PARAM id=\"push\" value=\"10\"/></AURVEL>"),
         false},
        {"an unescaped '&' before an element, which the parser would read past",
         wrapAsStateBlock ("<AURVEL>&<PARAM id=\"push\" value=\"10\"/>;</AURVEL>"), false},
        {"a processing instruction followed by text, on which the parser would loop for ever",
         wrapAsStateBlock ("<?xml version=\"1.0\"?> <AURVEL><?pi?>text<PARAM id=\"push\" value=\"10\"/></AURVEL>"),
         false},
        {"a second processing instruction before the root",
         wrapAsStateBlock ("<?xml version=\"1.0\"?><?pi?><AURVEL><PARAM id=\"push\" value=\"10\"/></AURVEL>"), false},
        {"a root cut inside a quoted name that holds '>'", wrapAsStateBlock ("<AURVEL preset=\"A>"), false},
        {"a root cut before its first attribute", wrapAsStateBlock ("<AURVEL "), false},
        {"junk after the root", wrapAsStateBlock ("<AURVEL><PARAM id=\"push\" value=\"10\"/></AURVEL><junk"), false},
        {"a document type that points at a file",
         wrapAsStateBlock ("<!DOCTYPE AURVEL SYSTEM \"/etc/passwd\"><AURVEL preset=\"&x;\">"
                           "<PARAM id=\"push\" value=\"10\"/></AURVEL>"),
         false},
    };

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        processor.setCurrentPresetName ("BEFORE");
        // Taken after the name is set, so a refused block that still replaced the preset name
        // would be noticed.
        const auto before = observe (processor);
        loadState (processor, c.block);

        if (c.loads)
            EXPECT_EQ (raw (processor, pPush), 10.0f) << c.what;
        else
            EXPECT_TRUE (observe (processor) == before) << c.what;
        expectSaneAfterLoad (processor, c.what);
    }
}

TEST (HostileState, TextThatIsNotWellFormedUtf8IsIgnored)
{
    // Closes the root that the rows open, so a row needs to supply little more than the start tag
    // with its odd bytes.
    const std::string params = "<PARAM id=\"push\" value=\"50\"/></AURVEL>";
    struct BytesCase
    {
        const char* what;
        // A std::string can carry zeros and broken sequences unchanged, provided it is built with
        // an explicit length where a zero occurs; a plain literal would end at the first zero.
        std::string text;
        bool loads;
    };
    // The byte pairs follow from the UTF-8 rules: c1 81 spells 'A' (0x41) in two bytes where one
    // is enough, ed a0 80 is U+D800, and f4 90 80 80 is 0x110000, one past the last code point. In
    // Windows-1252 text, e9 announces two more bytes but a quote follows. Bytes after a
    // terminating zero are not part of the text, so ff ff there does not stop the load.
    const BytesCase cases[] = {
        {"well-formed letters beyond ASCII", "<AURVEL preset=\"\xc3\x89T\xc3\x89 \xf0\x9f\x8e\xb5\">" + params, true},
        {"a byte that never starts a character", "<AURVEL preset=\"\xff\">" + params, false},
        {"a character cut short", "<AURVEL preset=\"\xe2\x82\">" + params, false},
        {"an overlong zero", "<AURVEL preset=\"\xc0\x80\">" + params, false},
        {"an overlong letter", "<AURVEL preset=\"\xc1\x81\">" + params, false},
        {"an encoded surrogate", "<AURVEL preset=\"\xed\xa0\x80\">" + params, false},
        {"a code point beyond U+10FFFF", "<AURVEL preset=\"\xf4\x90\x80\x80\">" + params, false},
        {"a lead byte as the very last byte of the block", "<AURVEL>" + params + "\xf0", false},
        {"Windows-1252 text", "<AURVEL preset=\"caf\xe9\">" + params, false},
        {"UTF-16 text", std::string ("\xff\xfe<\0A\0/\0>\0", 10), false},
        {"a zero ends the text", std::string ("<AURVEL>") + params + std::string ("\0\xff\xff", 3), true},
        {"a zero inside the document", std::string ("<AURVEL preset=\"A\0B\">", 20) + params, false},
    };

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        processor.setCurrentPresetName ("BEFORE");
        const auto before = observe (processor);
        // No zero follows the text in this framing, so a lead byte at the end, such as f0 which
        // promises three more, leaves a decoder nothing to read inside the block.
        loadState (processor, frameWithoutTerminator (c.text));

        if (c.loads)
            EXPECT_EQ (raw (processor, pPush), 50.0f) << c.what;
        else
            EXPECT_TRUE (observe (processor) == before) << c.what;
        expectSaneAfterLoad (processor, c.what);
    }
}

TEST (HostileState, OddButWellFormedDocumentsLoadTheParametersTheyName)
{
    struct ShapeCase
    {
        const char* what;
        juce::String xml;
        float push, drive;
    };
    // Markup inside CDATA or a comment is plain text and sets nothing, and a parameter nested in
    // another is not read either. Ids match exactly: "PUSH" and "push " name no parameter, so push
    // stays at 100.
    const ShapeCase cases[] = {
        {"text and CDATA around the children",
         "<AURVEL>hello<![CDATA[<PARAM id=\"drive\" value=\"50\"/>]]><PARAM id=\"push\" value=\"10\"/></AURVEL>", 10,
         0},
        {"a parameter nested inside another",
         "<AURVEL><PARAM id=\"push\" value=\"10\"><PARAM id=\"drive\" value=\"nan\"/></PARAM></AURVEL>", 10, 0},
        {"comments",
         "<!-- c --><AURVEL><!-- <PARAM id=\"push\" value=\"1\"/> -->x<PARAM id=\"push\" value=\"10\"/></AURVEL>", 10,
         0},
        {"unknown ids only", makeStateXml ("", {{"PUSH", "10"}, {"push ", "10"}, {"drive2", "10"}}), 100, 0},
        {"an id without a value next to a known one", makeStateXml ("", {{"push", "10"}, {"drive", nullptr}}), 10, 0},
        {"white space after the root", "<AURVEL><PARAM id=\"push\" value=\"10\"/></AURVEL>\r\n\t ", 10, 0},
    };

    for (const auto& c : cases)
    {
        AurvelProcessor processor;
        // Drive starts at 40, neither its default nor a value from the rows. An expected 0
        // therefore proves that a load resets the parameters a document does not name.
        setRaw (processor, pDrive, 40.0f);
        loadState (processor, wrapAsStateBlock (c.xml));
        EXPECT_EQ (raw (processor, pPush), c.push) << c.what;
        EXPECT_EQ (raw (processor, pDrive), c.drive) << c.what;
        expectSaneAfterLoad (processor, c.what);
    }
}

TEST (HostileState, TheFuzzSeedsAndAnyFoundCrashesLoadWithoutHarm)
{
    // The path comes from the build as a macro, so the test depends on the build defining it.
    const juce::File corpus (AURVEL_FUZZ_CORPUS);
    int files = 0;
    // For a corpus folder a/corpus these are a/corpus/state and a/regressions/state. A folder that
    // does not exist just yields no files.
    for (const auto& folder :
         {corpus.getChildFile ("state"), corpus.getSiblingFile ("regressions").getChildFile ("state")})
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock block;
            ASSERT_TRUE (file.loadFileAsData (block));
            AurvelProcessor processor;
            // The file's bytes go in unwrapped, so a seed must already contain the frame in front
            // of its text.
            loadState (processor, block);
            expectSaneAfterLoad (processor, file.getFileName());
            ++files;
        }
    }
    // With no files the loops would run zero times and the test would pass without loading
    // anything; the count turns that into a failure.
    EXPECT_GT (files, 0) << "the seed corpus is missing";
}

} // namespace
} // namespace aurvel
