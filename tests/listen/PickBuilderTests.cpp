/*
 * Checks how makePicks turns a song's profile, the current settings, a mask of locked tabs and a
 * target loudness into ten named picks. Tone offsets and a width base are derived from the
 * profile, each style adds its own character, and locked tabs take their values back from the
 * snapshot. Most tests feed in one made-up profile and compare the picks with tables worked out by
 * hand. The helpers toneOffsetsDb and widthBase are also tested alone, so a wrong pick can be
 * traced to its stage.
 */
#include <PickBuilder.h>
#include <PickStyle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace aurvel
{
namespace
{
// Deviations run from LOW to AIR. The default side-to-mid level of -12 dB lies in the middle
// range, where the width base is 100, so tone tests are not disturbed by width.
SongProfile profileWith (std::array<double, 5> deviations, double sideToMid = -12.0)
{
    SongProfile profile;
    profile.toneDeviationDb = deviations;
    profile.sideToMidDb = sideToMid;
    return profile;
}

// These deviations give offsets of +1.5 dB on LOW and +0.5 dB on AIR, which is exactly the tone
// BALANCED is expected to have.
const SongProfile onReference = profileWith ({-3.0, 0.0, 0.0, 0.0, -1.0});

// Every value away from its default, so that a value a pick keeps is told apart from one it sets.
Preset unusualSnapshot()
{
    Preset s;
    s.name = "MINE";
    s.values = {123.0f, 3.3f,  -3.3f, 2.2f,  -2.2f, 1.1f, 77.0f, 0.0f, 55.0f,
                66.0f,  77.0f, 88.0f, -2.5f, 44.0f, 1.0f, 80.0f, 2.0f};
    return s;
}

// Returns a reference into picks, so the vector must outlive it. For an unknown name the test is
// marked as failed but goes on with the first pick, which requires the list not to be empty.
const Pick& pickNamed (const std::vector<Pick>& picks, const char* name)
{
    for (const auto& p : picks)
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no pick " << name;
    return picks.front();
}

// The order matches the deviations in the profile, so index b means the same band in both.
std::array<float, 5> eqOf (const Pick& p)
{
    return {p.values[pLow], p.values[pLowMid], p.values[pMid], p.values[pPresence], p.values[pAir]};
}

TEST (PickBuilder, TenPicksInStyleOrderWithTheirTexts)
{
    const auto picks = makePicks (onReference, unusualSnapshot(), 0, -14.0);
    const char* names[] = {"BALANCED", "WARM",    "BRIGHT",   "PUNCHY", "SMOOTH",
                           "WIDE",     "BIG LOW", "VOCAL UP", "LOUD",   "OPEN"};
    // Stops the test at a wrong count, because the loop below indexes names and pickStyles by the
    // pick's position.
    ASSERT_EQ (picks.size(), 10u);
    for (size_t i = 0; i < picks.size(); ++i)
    {
        EXPECT_EQ (picks[i].name, names[i]);
        EXPECT_EQ (picks[i].description, pickStyles[i].description);
    }
    // The loop compares descriptions with the style table itself, so a change there would pass
    // unseen. This line pins one text word for word.
    EXPECT_EQ (picks[8].description, "3 dB louder than your target: tight glue and drive.");
}

// Each expected value is the song's offset plus the style's own share. WARM has 1.5 + 1.5 = 3 on
// LOW and 0.5 - 1.5 = -1 on AIR.
TEST (PickBuilder, ASongOnTheReferenceBalanceGetsEachStylesOwnTone)
{
    const auto picks = makePicks (onReference, unusualSnapshot(), 0, -14.0);
    const std::array<float, 5> balanced{1.5f, 0.0f, 0.0f, 0.0f, 0.5f};
    const struct
    {
        const char* name;
        std::array<float, 5> eq;
    } cases[] = {
        {"BALANCED", balanced},
        {"WARM", {3.0f, 0.5f, 0.0f, -1.0f, -1.0f}},
        {"BRIGHT", {1.5f, -0.5f, 0.0f, 1.5f, 2.5f}},
        {"PUNCHY", balanced},
        {"SMOOTH", {1.5f, 0.0f, 0.0f, -1.0f, 0.0f}},
        {"WIDE", balanced},
        {"BIG LOW", {4.0f, -1.0f, 0.0f, 0.0f, 0.5f}},
        {"VOCAL UP", {1.5f, -1.0f, 1.5f, 1.0f, 0.5f}},
        {"LOUD", balanced},
        {"OPEN", balanced},
    };
    for (const auto& c : cases)
    {
        const auto eq = eqOf (pickNamed (picks, c.name));
        for (int b = 0; b < 5; ++b)
            EXPECT_FLOAT_EQ (eq[(size_t) b], c.eq[(size_t) b]) << c.name << " band " << b;
    }
}

TEST (PickBuilder, EachStyleSetsItsDynamicsWidthAndDrive)
{
    const auto picks = makePicks (onReference, unusualSnapshot(), 0, -14.0);
    const struct
    {
        const char* name;
        float punch, glue, drive;
        // In the order low-mid, high-mid, high. The low band is checked separately, since it is 0
        // for every style.
        std::array<float, 3> widths;
    } cases[] = {
        {"BALANCED", 0, 2, 0, {100, 100, 100}}, {"WARM", 0, 2, 0, {100, 100, 100}},
        {"BRIGHT", 0, 2, 0, {100, 100, 100}},   {"PUNCHY", 40, 1, 0, {100, 100, 100}},
        {"SMOOTH", -30, 3, 0, {100, 100, 100}}, {"WIDE", 0, 2, 0, {110, 125, 135}},
        {"BIG LOW", 0, 2, 0, {100, 100, 100}},  {"VOCAL UP", 0, 2, 0, {100, 100, 100}},
        {"LOUD", 0, 3, 30, {100, 100, 100}},    {"OPEN", 15, 1, 0, {100, 100, 100}},
    };
    const auto snapshot = unusualSnapshot();
    for (const auto& c : cases)
    {
        const auto& p = pickNamed (picks, c.name);
        EXPECT_EQ (p.values[pPunch], c.punch) << c.name;
        EXPECT_EQ (p.values[pGlue], c.glue) << c.name;
        EXPECT_EQ (p.values[pDrive], c.drive) << c.name;
        EXPECT_EQ (p.values[pWidthLow], 0.0f) << c.name;
        EXPECT_EQ (p.values[pWidthLowMid], c.widths[0]) << c.name;
        EXPECT_EQ (p.values[pWidthHighMid], c.widths[1]) << c.name;
        EXPECT_EQ (p.values[pWidthHigh], c.widths[2]) << c.name;
        // Push waits for the fitting; ceiling, limiter, mix and target are never a pick's.
        for (int k : {(int) pPush, (int) pCeiling, (int) pLimit, (int) pMix, (int) pTarget})
            EXPECT_EQ (p.values[(size_t) k], snapshot.values[(size_t) k]) << c.name << " value " << k;
    }
}

// Each offset is minus half the deviation, held within 2.5 dB either way. A deviation of -10 would
// ask for +5 and gets 2.5. On AIR the cut stops at 1.5, so 10 and 3 both give -1.5, while 2.9 is
// still inside the limit and gives -1.45.
TEST (PickBuilder, ToneOffsetsGoHalfwayBackWithinTheirLimits)
{
    const struct
    {
        std::array<double, 5> deviations;
        std::array<float, 5> offsets;
    } cases[] = {
        {{-3, 0, 0, 0, -1}, {1.5f, 0, 0, 0, 0.5f}},
        {{2, -2, 4, -4, 2}, {-1.0f, 1.0f, -2.0f, 2.0f, -1.0f}},
        {{-10, 10, -5, 5, -10}, {2.5f, -2.5f, 2.5f, -2.5f, 2.5f}},
        {{10, -10, 5, -5, 10}, {-2.5f, 2.5f, -2.5f, 2.5f, -1.5f}}, // AIR is never cut by more than 1.5 dB
        {{5, -5, 5, -5, 3}, {-2.5f, 2.5f, -2.5f, 2.5f, -1.5f}},
        {{0, 0, 0, 0, 2.9}, {0, 0, 0, 0, -1.45f}},
    };
    for (const auto& c : cases)
    {
        const auto offsets = toneOffsetsDb (profileWith (c.deviations));
        for (int b = 0; b < 5; ++b)
            EXPECT_FLOAT_EQ (offsets[(size_t) b], c.offsets[(size_t) b]) << "band " << b;
    }
}

// The cap applies to the song's offset before the style is added. For the dull song AIR is capped
// from 5 to 2.5, and BRIGHT adds 2 to reach 4.5; capping the sum instead would lose the style.
// WARM on the harsh song is -1.5 - 1.5 = -3, and BIG LOW on the thin one 2.5 + 2.5 = 5.
TEST (PickBuilder, StylesAddToTheCappedOffsetsAndStayWithinTheEqRange)
{
    const auto dull = makePicks (profileWith ({-3, 0, 0, 0, -10}), unusualSnapshot(), 0, -14.0);
    EXPECT_FLOAT_EQ (pickNamed (dull, "BRIGHT").values[pAir], 4.5f);

    const auto harsh = makePicks (profileWith ({-3, 0, 0, 0, 10}), unusualSnapshot(), 0, -14.0);
    EXPECT_FLOAT_EQ (pickNamed (harsh, "WARM").values[pAir], -3.0f);

    const auto thin = makePicks (profileWith ({-20, 0, 0, 0, -1}), unusualSnapshot(), 0, -14.0);
    EXPECT_FLOAT_EQ (pickNamed (thin, "BIG LOW").values[pLow], 5.0f);

    // Absurd deviations of alternating sign push neighbouring bands in opposite directions, so
    // both ends of the range are tried.
    for (double huge : {-1000.0, 1000.0})
        for (const auto& p : makePicks (profileWith ({huge, -huge, huge, -huge, huge}), unusualSnapshot(), 0, -14.0))
            for (float gain : eqOf (p))
            {
                EXPECT_GE (gain, -6.0f) << p.name;
                EXPECT_LE (gain, 6.0f) << p.name;
            }
}

// Both limits belong to the middle range: -16 and -6 exactly still give 100, while -16.001 gives
// 112 and -5.999 gives 90.
TEST (PickBuilder, WidthBaseWidensNarrowSongsAndNarrowsWideOnes)
{
    const struct
    {
        double sideToMid;
        float base;
    } cases[] = {
        {-40.0, 112.0f}, {-20.0, 112.0f}, {-16.001, 112.0f}, {-16.0, 100.0f}, {-12.0, 100.0f},
        {-6.0, 100.0f},  {-5.999, 90.0f}, {-3.0, 90.0f},     {10.0, 90.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ (widthBase (c.sideToMid), c.base) << c.sideToMid;
}

// WIDE adds 10, 25 and 35 to the base, so a base of 112 gives 122, 137 and 147. BALANCED shows the
// bare base. The loop steps from pWidthLowMid and relies on the three upper width parameters
// following one another.
TEST (PickBuilder, WidePicksFollowTheWidthBase)
{
    const struct
    {
        double sideToMid;
        std::array<float, 3> wide, balanced;
    } cases[] = {
        {-20.0, {122, 137, 147}, {112, 112, 112}},
        {-3.0, {100, 115, 125}, {90, 90, 90}},
        {-16.0, {110, 125, 135}, {100, 100, 100}},
        {-6.0, {110, 125, 135}, {100, 100, 100}},
    };
    for (const auto& c : cases)
    {
        const auto picks = makePicks (profileWith ({-3, 0, 0, 0, -1}, c.sideToMid), unusualSnapshot(), 0, -14.0);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (pickNamed (picks, "WIDE").values[(size_t) (pWidthLowMid + k)], c.wide[(size_t) k])
                << c.sideToMid;
            EXPECT_EQ (pickNamed (picks, "BALANCED").values[(size_t) (pWidthLowMid + k)], c.balanced[(size_t) k])
                << c.sideToMid;
        }
    }
}

// LOUD aims 3 dB above the target but no higher than -6, and OPEN 3 dB below but no lower than
// -24. With a target of -22, OPEN would be -25 and is held at -24.
TEST (PickBuilder, PicksLandOnTheTargetOrThreeDbAboveOrBelowWithinLimits)
{
    const struct
    {
        double target, loud, open, others;
    } cases[] = {
        {-14.0, -11.0, -17.0, -14.0},
        {-11.0, -8.0, -14.0, -11.0},
        {-8.0, -6.0, -11.0, -8.0}, // LOUD would be -5 and is held at -6
        {-22.0, -19.0, -24.0, -22.0},
    };
    for (const auto& c : cases)
    {
        for (const auto& p : makePicks (onReference, unusualSnapshot(), 0, c.target))
        {
            const double expected = p.name == "LOUD" ? c.loud : p.name == "OPEN" ? c.open : c.others;
            EXPECT_EQ (p.landedLufs, expected) << p.name << " at " << c.target;
        }
    }
}

TEST (PickBuilder, ALockedTabKeepsTheSnapshotsValuesOfThatTabOnly)
{
    const auto snapshot = unusualSnapshot();
    // The same picks with nothing locked: what every value outside the locked tab must still
    // equal.
    const auto open = makePicks (onReference, snapshot, 0, -14.0);
    const struct
    {
        Tab tab;
        std::vector<int> kept;
    } cases[] = {
        {tabEq, {pLow, pLowMid, pMid, pPresence, pAir}},
        {tabPunch, {pPunch}},
        {tabGlue, {pGlue}},
        {tabWidth, {pWidthLow, pWidthLowMid, pWidthHighMid, pWidthHigh}},
        {tabLimit, {pDrive}},
    };
    for (const auto& c : cases)
    {
        // A tab is locked by setting the bit at its own number, so each round locks exactly one.
        const auto locked = makePicks (onReference, snapshot, 1 << c.tab, -14.0);
        for (size_t i = 0; i < locked.size(); ++i)
            for (int k = 0; k < numParameters; ++k)
            {
                const bool kept = std::find (c.kept.begin(), c.kept.end(), k) != c.kept.end();
                EXPECT_EQ (locked[i].values[(size_t) k],
                           kept ? snapshot.values[(size_t) k] : open[i].values[(size_t) k])
                    << "tab " << c.tab << " pick " << i << " value " << k;
            }
    }
}

// The mask 31 is 1 + 2 + 4 + 8 + 16, one bit for each of the five tabs. The profile is far from
// the reference and very narrow, so a value that slipped past its lock would show. Loudness is not
// locked: LOUD and OPEN still aim 3 dB either side of -11.
TEST (PickBuilder, WithEveryTabLockedPicksDifferOnlyInTextsAndLoudness)
{
    const auto snapshot = unusualSnapshot();
    const auto picks = makePicks (profileWith ({4, -4, 2, -2, 6}, -30.0), snapshot, 31, -11.0);
    for (const auto& p : picks)
    {
        EXPECT_EQ (p.values, snapshot.values) << p.name;
        EXPECT_EQ (p.landedLufs, p.name == "LOUD" ? -8.0 : p.name == "OPEN" ? -14.0 : -11.0) << p.name;
    }
}

} // namespace
} // namespace aurvel
