#pragma once

// Counts heap allocations and mutex locks made by the calling thread while a watch is open.
// The counting hooks replace the global operator new and delete and pthread_mutex_lock for the
// whole test program; other threads, and this one outside a watch, pass through uncounted.

namespace aurvel::realtime
{

struct Counts
{
    long allocations = 0;
    long deallocations = 0;
    long locks = 0;
    long waits = 0;

    bool none() const noexcept { return allocations == 0 && deallocations == 0 && locks == 0 && waits == 0; }
    Counts& operator+= (const Counts& other) noexcept;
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

// Whether the hooks are the ones the program runs (a sanitizer's own allocator would shadow them).
bool hooksAreLive();

} // namespace aurvel::realtime
