// The counting hooks of RealtimeWatch.h for Windows. Allocations are counted by replacing the global
// operator new and delete, as on Linux. A static Windows program cannot interpose on symbols, so
// locks and waits are counted in two places: the threads library's mutex and condition calls, which
// std::mutex and std::condition_variable use, are wrapped at link time (--wrap), and the system's
// critical sections, slim locks and waits, which the framework uses, are redirected in this
// program's import table when it starts. The watched thread's counts sit in a system thread-local
// slot: the compiler's thread_local takes a lock on first use, which would count itself.

#include "RealtimeWatch.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <string>

namespace aurvel::realtime
{
namespace
{

const DWORD countsSlot = TlsAlloc();

// The counts of this thread's open watch, or nullptr.
Counts* watched() noexcept
{
    return countsSlot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<Counts*> (TlsGetValue (countsSlot));
}

void countLock() noexcept
{
    if (auto* counts = watched())
        ++counts->locks;
}

void countWait() noexcept
{
    if (auto* counts = watched())
        ++counts->waits;
}

void countAllocation (std::size_t size) noexcept
{
    if (auto* counts = watched())
    {
        ++counts->allocations;
        counts->bytes += (long) size;
    }
}

void countRelease (void* p) noexcept
{
    if (auto* counts = watched(); counts != nullptr && p != nullptr)
        ++counts->deallocations;
}

void* allocate (std::size_t size)
{
    countAllocation (size);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    countAllocation (size);
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
{
    countAllocation (size);
    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    return _aligned_malloc (size == 0 ? 1 : size, align);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAlignedNoThrow (size, alignment))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    countRelease (p);
    std::free (p);
}

void releaseAligned (void* p) noexcept
{
    countRelease (p);
    _aligned_free (p);
}

// The system calls that take a lock or wait, each with the address the import table held.
decltype (&EnterCriticalSection) realEnterCriticalSection = nullptr;
decltype (&AcquireSRWLockExclusive) realAcquireSRWLockExclusive = nullptr;
decltype (&AcquireSRWLockShared) realAcquireSRWLockShared = nullptr;
decltype (&WaitForSingleObject) realWaitForSingleObject = nullptr;
decltype (&WaitForSingleObjectEx) realWaitForSingleObjectEx = nullptr;
decltype (&WaitForMultipleObjects) realWaitForMultipleObjects = nullptr;
decltype (&SleepConditionVariableCS) realSleepConditionVariableCS = nullptr;
decltype (&SleepConditionVariableSRW) realSleepConditionVariableSRW = nullptr;

void WINAPI countedEnterCriticalSection (LPCRITICAL_SECTION section)
{
    countLock();
    realEnterCriticalSection (section);
}

void WINAPI countedAcquireSRWLockExclusive (PSRWLOCK lock)
{
    countLock();
    realAcquireSRWLockExclusive (lock);
}

void WINAPI countedAcquireSRWLockShared (PSRWLOCK lock)
{
    countLock();
    realAcquireSRWLockShared (lock);
}

DWORD WINAPI countedWaitForSingleObject (HANDLE handle, DWORD milliseconds)
{
    countWait();
    return realWaitForSingleObject (handle, milliseconds);
}

DWORD WINAPI countedWaitForSingleObjectEx (HANDLE handle, DWORD milliseconds, BOOL alertable)
{
    countWait();
    return realWaitForSingleObjectEx (handle, milliseconds, alertable);
}

DWORD WINAPI countedWaitForMultipleObjects (DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds)
{
    countWait();
    return realWaitForMultipleObjects (count, handles, all, milliseconds);
}

BOOL WINAPI countedSleepConditionVariableCS (PCONDITION_VARIABLE condition, PCRITICAL_SECTION section, DWORD ms)
{
    countWait();
    return realSleepConditionVariableCS (condition, section, ms);
}

BOOL WINAPI countedSleepConditionVariableSRW (PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD ms, ULONG flags)
{
    countWait();
    return realSleepConditionVariableSRW (condition, lock, ms, flags);
}

// Points this program's import of a system function at a replacement, keeping the original.
template <typename Function> void redirectImport (const char* name, Function replacement, Function& original)
{
    auto* base = reinterpret_cast<BYTE*> (GetModuleHandleW (nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); module->Name != 0;
         ++module)
    {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*> (base + module->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*> (base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);
            if (std::strcmp (reinterpret_cast<const char*> (byName->Name), name) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), PAGE_READWRITE, &protection);
            original = reinterpret_cast<Function> (slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR> (replacement);
            VirtualProtect (&slots->u1.Function, sizeof (slots->u1.Function), protection, &protection);
        }
    }
    if (original == nullptr) // not imported by this program: nothing to count, but a caller must work
        original = reinterpret_cast<Function> (GetProcAddress (GetModuleHandleW (L"kernel32.dll"), name));
}

// Before main, while the program has one thread.
const bool importsRedirected = []
{
    redirectImport ("EnterCriticalSection", &countedEnterCriticalSection, realEnterCriticalSection);
    redirectImport ("AcquireSRWLockExclusive", &countedAcquireSRWLockExclusive, realAcquireSRWLockExclusive);
    redirectImport ("AcquireSRWLockShared", &countedAcquireSRWLockShared, realAcquireSRWLockShared);
    redirectImport ("WaitForSingleObject", &countedWaitForSingleObject, realWaitForSingleObject);
    redirectImport ("WaitForSingleObjectEx", &countedWaitForSingleObjectEx, realWaitForSingleObjectEx);
    redirectImport ("WaitForMultipleObjects", &countedWaitForMultipleObjects, realWaitForMultipleObjects);
    redirectImport ("SleepConditionVariableCS", &countedSleepConditionVariableCS, realSleepConditionVariableCS);
    redirectImport ("SleepConditionVariableSRW", &countedSleepConditionVariableSRW, realSleepConditionVariableSRW);
    return true;
}();

} // namespace

// The counts are made before the slot points at them, and freed after it no longer does, so neither
// is counted.
ScopedWatch::ScopedWatch() noexcept
{
    TlsSetValue (countsSlot, new (std::nothrow) Counts());
}

ScopedWatch::~ScopedWatch() noexcept
{
    auto* counts = watched();
    TlsSetValue (countsSlot, nullptr);
    delete counts;
}

Counts ScopedWatch::counts() const noexcept
{
    auto* counts = watched();
    return counts != nullptr ? *counts : Counts{};
}

bool hooksAreLive()
{
    return watchCountsNewAndDelete() && importsRedirected;
}

// The hooks count every call made on the watched thread; they do not tell whose code made it.
bool callersAreKnown()
{
    return false;
}

bool watchCallsFrom (const std::string&)
{
    return false;
}

} // namespace aurvel::realtime

using namespace aurvel::realtime;

// The threads library's own calls, renamed by the linker's --wrap.
extern "C" int __real_pthread_mutex_lock (pthread_mutex_t*);
extern "C" int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
extern "C" int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);

extern "C" int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLock();
    return __real_pthread_mutex_lock (mutex);
}

extern "C" int __wrap_pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    countWait();
    return __real_pthread_cond_wait (condition, mutex);
}

extern "C" int __wrap_pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex,
                                              const struct timespec* time)
{
    countWait();
    return __real_pthread_cond_timedwait (condition, mutex, time);
}

void* operator new (std::size_t size)
{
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
// Aligned blocks come from _aligned_malloc, which only _aligned_free may release.
void operator delete (void* p, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    releaseAligned (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseAligned (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    releaseAligned (p);
}
