/*
 * Holds the help texts as data and paints them over the window. paintHelpScreen first dims the
 * whole component in its own pixels, then scales the graphics context once and draws the cards in
 * design units. Card positions therefore stay fixed numbers whatever the window size. No state is
 * kept between calls, so the result depends on the arguments and the card table alone.
 */
#include "HelpCards.h"

namespace aurvel
{

// clang-format off
const std::array<HelpCard, 4> helpCards { {
    { { 24, 92, 400, 560 }, "THE METER + THE TOP ROW",
      "LOUDNESS: how loud the song is right now, the way Spotify measures it. The lines: Spotify -14, Loud -11, "
      "Rap -8 (where most 2024 hits sit).\n"
      "LIMITER / GLUE: how much each part is pulling down. PEAK never goes past CEILING.\n"
      "\n"
      "PRESETS: ten built in. SAVE keeps your own.\n"
      "LISTEN: play the loudest part for 6 seconds. Aurvel measures the song's tone, width and punch, then builds "
      "10 picks for it, each one set to land on your target. It loads the first; the arrows step through them.\n"
      "COLOR: change the colors.\n"
      "\n"
      "Put Aurvel last, on the master track. Click anywhere to close." },
    { { 444, 92, 246, 240 }, "PUSH",
      "The one knob. Louder, tighter, more finished as you turn it. 0% = untouched. 100% = about -10 LUFS on a raw "
      "mix, 200% = about -6.5." },
    { { 700, 92, 316, 240 }, "PICKS + HEAR",
      "The 10 picks LISTEN made for this song: < and > step through them.\n"
      "HEAR: AURVEL = what Aurvel does. BEFORE = the song as it came in. SAME LOUD = Aurvel turned down to the "
      "song's loudness, so you hear what changed, not just louder." },
    { { 444, 340, 572, 312 }, "THE FIVE TABS",
      "EQ: five bands. PUNCH: the hits up or down. GLUE: how hard the three bands get squeezed. WIDTH: how wide "
      "each band is (the bass stays mono). LIMIT: ceiling, drive (more color, a little louder), true peak or peak, "
      "mix, and the loudness LISTEN aims for.\n"
      "\n"
      "LOCK: a locked tab keeps its knobs when you load a preset or step through picks. A padlock shows on its tab." },
} };
// clang-format on

void paintHelpScreen (juce::Graphics& g, juce::Rectangle<int> windowBounds, float scale, const Theme& theme,
                      const EditorTypefaces& typefaces)
{
    // The uint8 type of the constant picks the 0..255 overload of withAlpha: 209 is about 82%
    // opaque. A float would be read on a 0..1 scale.
    g.setColour (theme.background.withAlpha (helpDimAlpha));
    g.fillRect (windowBounds);

    // Has to follow the fill, because windowBounds is already in pixels and would be scaled a
    // second time. At scale 0.5 the first card's left edge moves from 24 to 12. The transform
    // stays on g after the return, so later drawing with it is scaled too.
    g.addTransform (juce::AffineTransform::scale (scale));

    for (const auto& card : helpCards)
    {
        const int x = card.area.getX(), y = card.area.getY(), w = card.area.getWidth(), h = card.area.getHeight();
        // Inset by 3 units on each side, which also keeps the 1.2 wide outline inside the area:
        // the 400 by 560 card is drawn as 394 by 554.
        const juce::Rectangle<float> r ((float) x + 3.0f, (float) y + 3.0f, (float) std::max (w - 6, 0),
                                        (float) std::max (h - 6, 0));
        g.setColour (theme.raised);
        g.fillRoundedRectangle (r, 12.0f);
        g.setColour (theme.accent);
        g.drawRoundedRectangle (r, 12.0f, 1.2f);

        const int tw = std::max (w - 28, 0);
        const int bh = std::max (h - 20, 0);
        // The title gets up to 18 units and the body the rest: a card 240 high has bh 220, so 202
        // remain for the body.
        const int th = std::min (bh, 18);

        g.setFont (makeFont (typefaces.monoFont, 12.0f));
        g.setColour (theme.accent);
        g.drawText (card.title, x + 14, y + 10, tw, th, juce::Justification::centredLeft, true);

        g.setFont (makeFont (typefaces.uiFont, 14.0f));
        g.setColour (theme.text);
        // The minimum horizontal scale of 1 rules out squeezing the letters to make the body fit.
        g.drawFittedText (card.body, x + 14, y + 10 + th, tw, bh - th, juce::Justification::topLeft, 14, 1.0f);
    }
}

} // namespace aurvel
