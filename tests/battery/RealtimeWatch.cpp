#include "RealtimeWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define AURVEL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define AURVEL_SANITIZER_HEAP 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define AURVEL_SANITIZER_LOCKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define AURVEL_SANITIZER_LOCKS 1
#endif
#endif

namespace aurvel::realtime
{
namespace
{

thread_local bool watching = false;
thread_local Counts current;

struct Range
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

// The watched library's loaded segments, written before the watched threads start.
constexpr int maxRanges = 16;
Range libraryRanges[maxRanges];
std::atomic<int> libraryRangeCount{0};

bool fromLibrary (const void* caller) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (caller);
    const int count = libraryRangeCount.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (address >= libraryRanges[i].begin && address < libraryRanges[i].end)
            return true;
    return false;
}

void noteAllocation (std::size_t size, const void* caller) noexcept
{
    if (!watching)
        return;
    ++current.allocations;
    current.bytes += (long) size;
    if (fromLibrary (caller))
        ++current.libraryAllocations;
}

void noteFree (const volatile void* p, const void* caller) noexcept
{
    if (p == nullptr || !watching)
        return;
    ++current.deallocations;
    if (fromLibrary (caller))
        ++current.libraryDeallocations;
}

} // namespace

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
    if (!watchCountsNewAndDelete())
        return false;
    // Through a volatile pointer, so that the compiler cannot drop the pair as unused.
    static void* volatile probe = nullptr;
    const ScopedWatch watch;
    probe = std::malloc (16);
    std::free (probe);
    return watch.counts().allocations >= 1 && watch.counts().deallocations >= 1;
}

#if AURVEL_SANITIZER_HEAP

} // namespace aurvel::realtime

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace aurvel::realtime
{
namespace
{

void sanitizerMallocHook (const volatile void*, std::size_t size) noexcept
{
    noteAllocation (size, nullptr);
}

void sanitizerFreeHook (const volatile void* p) noexcept
{
    noteFree (p, nullptr);
}

// Replacing the heap would take it from under the sanitizer, whose hooks see every call instead.
const bool sanitizerHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (sanitizerMallocHook, sanitizerFreeHook) != 0;

} // namespace

bool callersAreKnown()
{
    return false;
}

bool watchCallsFrom (const std::string&)
{
    return false;
}

} // namespace aurvel::realtime

#else

bool callersAreKnown()
{
    return true;
}

bool watchCallsFrom (const std::string& libraryPath)
{
    struct Search
    {
        const std::string& path;
        int found = 0;
    } search{libraryPath};

    // Other threads read the ranges while they are rewritten; with none counted they read none.
    libraryRangeCount.store (0, std::memory_order_release);

    dl_iterate_phdr (
        [] (dl_phdr_info* info, std::size_t, void* data)
        {
            auto& s = *static_cast<Search*> (data);
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.size() < s.path.size() || name.compare (name.size() - s.path.size(), s.path.size(), s.path) != 0)
                return 0;
            for (int i = 0; i < info->dlpi_phnum && s.found < maxRanges; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                    libraryRanges[s.found++] = {info->dlpi_addr + segment.p_vaddr,
                                                info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
            }
            return 1;
        },
        &search);

    libraryRangeCount.store (search.found, std::memory_order_release);
    return search.found > 0;
}

} // namespace aurvel::realtime

// glibc's own allocator under the names it exports for allocators that replace the public ones.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);
}

namespace
{

using aurvel::realtime::noteAllocation;
using aurvel::realtime::noteFree;

void* newOrThrow (std::size_t size, const void* caller)
{
    noteAllocation (size, caller);
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newOrNull (std::size_t size, const void* caller) noexcept
{
    noteAllocation (size, caller);
    return __libc_malloc (size == 0 ? 1 : size);
}

void* newAligned (std::size_t size, std::align_val_t alignment, const void* caller) noexcept
{
    noteAllocation (size, caller);
    return __libc_memalign (std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size);
}

void deleteAny (void* p, const void* caller) noexcept
{
    noteFree (p, caller);
    __libc_free (p);
}

} // namespace

// Each entry point reads its own return address, which lies in the code that called it.
#define AURVEL_CALLER __builtin_return_address (0)

extern "C" void* malloc (std::size_t size) noexcept
{
    noteAllocation (size, AURVEL_CALLER);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation (count * size, AURVEL_CALLER);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    noteFree (p, AURVEL_CALLER);
    noteAllocation (size, AURVEL_CALLER);
    return __libc_realloc (p, size);
}

extern "C" void free (void* p) noexcept
{
    noteFree (p, AURVEL_CALLER);
    __libc_free (p);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size, AURVEL_CALLER);
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size, AURVEL_CALLER);
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size, AURVEL_CALLER);
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

extern "C" void* valloc (std::size_t size) noexcept
{
    noteAllocation (size, AURVEL_CALLER);
    return __libc_valloc (size);
}

extern "C" void* pvalloc (std::size_t size) noexcept
{
    noteAllocation (size, AURVEL_CALLER);
    return __libc_pvalloc (size);
}

void* operator new (std::size_t size)
{
    return newOrThrow (size, AURVEL_CALLER);
}
void* operator new[] (std::size_t size)
{
    return newOrThrow (size, AURVEL_CALLER);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return newOrNull (size, AURVEL_CALLER);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return newOrNull (size, AURVEL_CALLER);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    if (void* p = newAligned (size, a, AURVEL_CALLER))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    if (void* p = newAligned (size, a, AURVEL_CALLER))
        return p;
    throw std::bad_alloc();
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return newAligned (size, a, AURVEL_CALLER);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return newAligned (size, a, AURVEL_CALLER);
}

void operator delete (void* p) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete[] (void* p) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete (void* p, std::size_t) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    deleteAny (p, AURVEL_CALLER);
}

#endif

#if !AURVEL_SANITIZER_LOCKS

namespace
{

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

} // namespace

// ThreadSanitizer tracks locks through its own interceptors of these, so there they stay its own.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (aurvel::realtime::watching)
        ++aurvel::realtime::current.locks;
    return resolve (realLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    if (aurvel::realtime::watching)
        ++aurvel::realtime::current.waits;
    return resolve (realWait, "pthread_cond_wait") (condition, mutex);
}

extern "C" int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* time)
{
    if (aurvel::realtime::watching)
        ++aurvel::realtime::current.waits;
    return resolve (realTimedWait, "pthread_cond_timedwait") (condition, mutex, time);
}

#endif
