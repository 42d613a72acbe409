// The chain tests' main: with --instruction-set NAME (sse2, avx2 or avx512) every chain and stage
// prepared in the run takes that set, or the best below it that this CPU runs, so one CPU tests
// every set it has.

#include "ChainKernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], "--instruction-set") == 0)
            for (aurvel::InstructionSet set :
                 {aurvel::InstructionSet::sse2, aurvel::InstructionSet::avx2, aurvel::InstructionSet::avx512})
                if (std::strcmp (argv[i + 1], aurvel::nameOf (set)) == 0)
                    aurvel::forceInstructionSet (set);
    std::printf ("chain kernels: %s\n", aurvel::chainKernels().name);
    return RUN_ALL_TESTS();
}
