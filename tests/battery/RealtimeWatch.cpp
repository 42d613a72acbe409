#include "RealtimeWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace aurvel::realtime
{
namespace
{

thread_local bool watching = false;
thread_local Counts current;

void* allocate (std::size_t size)
{
    if (watching)
        ++current.allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    if (watching)
        ++current.allocations;
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (watching)
        ++current.allocations;
    void* p = nullptr;
    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
{
    if (watching)
        ++current.allocations;
    void* p = nullptr;
    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    return posix_memalign (&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

void release (void* p) noexcept
{
    if (p != nullptr && watching)
        ++current.deallocations;
    std::free (p);
}

template <typename Function> Function nextSymbol (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

using LockFunction = int (*) (pthread_mutex_t*);
using WaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*);
using TimedWaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);

// Resolved without a function-local static, whose guard could itself lock.
std::atomic<LockFunction> realLock{nullptr};
std::atomic<WaitFunction> realWait{nullptr};
std::atomic<TimedWaitFunction> realTimedWait{nullptr};

template <typename Function> Function resolve (std::atomic<Function>& slot, const char* name)
{
    auto f = slot.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        f = nextSymbol<Function> (name);
        slot.store (f, std::memory_order_release);
    }
    return f;
}

std::atomic<bool> newHookRan{false};

} // namespace

Counts& Counts::operator+= (const Counts& other) noexcept
{
    allocations += other.allocations;
    deallocations += other.deallocations;
    locks += other.locks;
    waits += other.waits;
    return *this;
}

ScopedWatch::ScopedWatch() noexcept
{
    current = {};
    watching = true;
}

ScopedWatch::~ScopedWatch() noexcept
{
    watching = false;
}

Counts ScopedWatch::counts() const noexcept
{
    return current;
}

bool hooksAreLive()
{
    newHookRan = false;
    auto* probe = new int (1);
    delete probe;
    return newHookRan.load();
}

} // namespace aurvel::realtime

using aurvel::realtime::allocate;
using aurvel::realtime::allocateAligned;
using aurvel::realtime::allocateAlignedNoThrow;
using aurvel::realtime::allocateNoThrow;
using aurvel::realtime::release;

void* operator new (std::size_t size)
{
    aurvel::realtime::newHookRan.store (true, std::memory_order_relaxed);
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow (size, a);
}

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (aurvel::realtime::watching)
        ++aurvel::realtime::current.locks;
    return aurvel::realtime::resolve (aurvel::realtime::realLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    if (aurvel::realtime::watching)
        ++aurvel::realtime::current.waits;
    return aurvel::realtime::resolve (aurvel::realtime::realWait, "pthread_cond_wait") (condition, mutex);
}

extern "C" int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* time)
{
    if (aurvel::realtime::watching)
        ++aurvel::realtime::current.waits;
    return aurvel::realtime::resolve (aurvel::realtime::realTimedWait, "pthread_cond_timedwait") (condition, mutex,
                                                                                                  time);
}
