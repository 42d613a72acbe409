#pragma once

// This process's resident memory as the kernel counts it, from /proc/self/status.

#include <cstdio>
#include <cstring>

namespace aurvel::memory
{

struct ResidentMemory
{
    long rssKb = -1;  // VmRSS: resident now
    long hwmKb = -1;  // VmHWM: the most ever resident (since the last resetPeak)
    long anonKb = -1; // RssAnon: the resident part that is not a mapped file, so heap and stacks

    bool valid() const noexcept { return rssKb >= 0 && hwmKb >= 0; }
};

inline ResidentMemory readResidentMemory()
{
    ResidentMemory memory;
    if (std::FILE* status = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof (line), status) != nullptr)
        {
            long kb = 0;
            if (std::sscanf (line, "VmRSS: %ld kB", &kb) == 1)
                memory.rssKb = kb;
            else if (std::sscanf (line, "VmHWM: %ld kB", &kb) == 1)
                memory.hwmKb = kb;
            else if (std::sscanf (line, "RssAnon: %ld kB", &kb) == 1)
                memory.anonKb = kb;
        }
        std::fclose (status);
    }
    return memory;
}

// Sets VmHWM back to the current VmRSS, so a later reading gives the peak of what ran in between;
// false where the kernel does not offer it (before Linux 4.0).
inline bool resetPeakResidentMemory()
{
    std::FILE* clearRefs = std::fopen ("/proc/self/clear_refs", "w");
    if (clearRefs == nullptr)
        return false;
    const bool written = std::fputs ("5", clearRefs) >= 0;
    return std::fclose (clearRefs) == 0 && written;
}

} // namespace aurvel::memory
