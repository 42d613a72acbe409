#pragma once

// Counts heap allocations and frees (operator new and delete and the malloc family) and mutex locks
// made by the calling thread while a watch is open. The hooks are the test program's own exported
// definitions, so a library it loads binds its calls to them too; other threads, and this one
// outside a watch, pass through uncounted. Under a sanitizer, which owns the heap, the counting
// goes through its allocator hooks instead; under ThreadSanitizer mutex locks are not counted.

#include <sstream>
#include <string>

namespace aurvel::realtime
{

struct Counts
{
    long allocations = 0;
    long deallocations = 0;
    long locks = 0;
    long waits = 0;
    long bytes = 0; // asked for by the allocations
    // Of the allocations and frees, those called from the library that watchCallsFrom named.
    long libraryAllocations = 0;
    long libraryDeallocations = 0;

    bool none() const noexcept { return allocations == 0 && deallocations == 0 && locks == 0 && waits == 0; }
    bool heapUntouched() const noexcept { return allocations == 0 && deallocations == 0; }
    Counts& operator+= (const Counts& other) noexcept
    {
        allocations += other.allocations;
        deallocations += other.deallocations;
        locks += other.locks;
        waits += other.waits;
        bytes += other.bytes;
        libraryAllocations += other.libraryAllocations;
        libraryDeallocations += other.libraryDeallocations;
        return *this;
    }
};

class ScopedWatch
{
public:
    ScopedWatch() noexcept;
    ~ScopedWatch() noexcept;

    ScopedWatch (const ScopedWatch&) = delete;
    ScopedWatch& operator= (const ScopedWatch&) = delete;

    // What this thread did since the watch opened.
    Counts counts() const noexcept;
};

// Whether the counting sees this thread's heap calls at all.
bool hooksAreLive();

// Whether a watch on this thread counts a new and a delete made inside it: the check that every
// system's hooksAreLive makes before those of its own further hooks.
inline bool watchCountsNewAndDelete()
{
    // Through a volatile pointer, so that the compiler cannot drop the pair as unused.
    static void* volatile probe = nullptr;
    const ScopedWatch watch;
    probe = new int (1);
    delete static_cast<int*> (probe);
    return watch.counts().allocations >= 1 && watch.counts().deallocations >= 1;
}

// Whether heap calls are told apart by the code that made them: not under a sanitizer, whose
// allocator hooks run deep inside its own runtime.
bool callersAreKnown();

// Attributes later heap calls made from the code of the loaded library whose file name ends with
// this path to it, in Counts' library fields; call it before the threads to watch start. False if
// no such library is loaded or callers are not known.
bool watchCallsFrom (const std::string& libraryPath);

inline std::string describe (const Counts& counts)
{
    std::ostringstream text;
    text << counts.allocations << " allocations (" << counts.bytes << " bytes), " << counts.deallocations << " frees";
    if (callersAreKnown())
        text << " (" << counts.libraryAllocations << " and " << counts.libraryDeallocations
             << " called from the loaded library)";
    text << ", " << counts.locks << " mutex locks, " << counts.waits << " waits";
    return text.str();
}

} // namespace aurvel::realtime
