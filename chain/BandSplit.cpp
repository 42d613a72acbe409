#include "BandSplit.h"

#include <initializer_list>

namespace aurvel
{

void BandSplit::prepare (double sampleRate) noexcept
{
    const auto make = [sampleRate] (ButterworthKind kind, double freqHz)
    {
        return StereoCoefficients (designButterworth (kind, belowNyquist (freqHz, sampleRate), sampleRate));
    };

    lowPass120 = make (ButterworthKind::lowPass, 120.0);
    highPass120 = make (ButterworthKind::highPass, 120.0);
    lowPass1k = make (ButterworthKind::lowPass, 1000.0);
    highPass1k = make (ButterworthKind::highPass, 1000.0);
    allPass1k = make (ButterworthKind::allPass, 1000.0);
    lowPass4k = make (ButterworthKind::lowPass, 4000.0);
    highPass4k = make (ButterworthKind::highPass, 4000.0);
    allPass4k = make (ButterworthKind::allPass, 4000.0);
}

void BandSplit::reset() noexcept
{
    for (auto* s : { &lowPass120A, &lowPass120B, &highPass120A, &highPass120B, &lowPass4kA, &lowPass4kB,
                     &highPass4kA, &highPass4kB, &lowPass1kA, &lowPass1kB, &highPass1kA, &highPass1kB,
                     &lowAllPass4k, &lowAllPass1k, &highAllPass1k })
        s->clear();
}

} // namespace aurvel
