// The chain tests' main: with --baseline-kernels every chain and stage prepared in the run takes
// the baseline kernels, so one CPU tests both sets.

#include "ChainKernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--baseline-kernels") == 0)
            aurvel::forceBaselineKernels();
    std::printf ("chain kernels: %s\n", aurvel::chainKernels().name);
    return RUN_ALL_TESTS();
}
