#include "PickStyle.h"

namespace aurvel
{

// One row per style, laid out as the table it is.
// clang-format off
const std::array<PickStyle, numPickStyles> pickStyles { {
    { "BALANCED", "The tone set halfway to where finished songs sit. Nothing else added.",
      { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f, 2, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "WARM", "Balanced, then more low end and a softer top.",
      { 1.5f, 0.5f, 0.0f, -1.0f, -1.5f }, 0.0f, 2, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "BRIGHT", "Balanced, then more presence and air.",
      { 0.0f, -0.5f, 0.0f, 1.5f, 2.0f }, 0.0f, 2, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "PUNCHY", "The hits jump out; the glue lets go a little.",
      { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 40.0f, 1, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "SMOOTH", "Softer hits, tighter glue, a gentler top.",
      { 0.0f, 0.0f, 0.0f, -1.0f, -0.5f }, -30.0f, 3, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "WIDE", "Wider above 120 Hz, more the higher it goes. Bass stays mono.",
      { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f, 2, { 10.0f, 25.0f, 35.0f }, 0.0f, 0.0 },
    { "BIG LOW", "More bass, less mud, bass in mono.",
      { 2.5f, -1.0f, 0.0f, 0.0f, 0.0f }, 0.0f, 2, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "VOCAL UP", "The middle comes forward: words read clearer.",
      { 0.0f, -1.0f, 1.5f, 1.0f, 0.0f }, 0.0f, 2, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0 },
    { "LOUD", "3 dB louder than your target: tight glue and drive.",
      { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f, 3, { 0.0f, 0.0f, 0.0f }, 30.0f, 3.0 },
    { "OPEN", "3 dB under your target: light glue, more room to breathe.",
      { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 15.0f, 1, { 0.0f, 0.0f, 0.0f }, 0.0f, -3.0 },
} };
// clang-format on

} // namespace aurvel
