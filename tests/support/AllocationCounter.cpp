/*
 * Replaces the global operator new and delete so that every heap allocation passes through note(),
 * which counts while a Counter is alive; on Linux it also interposes pthread_mutex_lock to count
 * locks taken on the thread that built the Counter. The allocation flag and tally are process-wide
 * atomics, so allocations on any thread count, while the lock flag and tally are thread-local.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#ifdef _WIN32
 #include <malloc.h>
#endif
#include <new>
#ifdef __linux__
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> seen { 0 };
// Locks count on the thread that counts only: other threads of the test
// (the framework's timer) lock as they please.
thread_local bool countingLocks = false;
thread_local long locksSeen = 0;

void note()
{
    if (counting.load (std::memory_order_relaxed))
        seen.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    note();
    // A zero-byte request still asks malloc for one byte, so new returns a block or throws.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    note();
    // aligned_alloc takes a size that is a multiple of the alignment: 100 bytes at 64 round up to
    // (100 + 63) / 64 * 64 = 128.
    const auto a = static_cast<std::size_t> (align);
#ifdef _WIN32 // no aligned_alloc: the C runtime's own pair
    if (void* p = _aligned_malloc (size == 0 ? 1 : size, a))
#else
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
#endif
        return p;
    throw std::bad_alloc();
}

// Aligned blocks go back through the same runtime's pair: _aligned_free on Windows, free
// elsewhere.
void freeAligned (void* p) noexcept
{
#ifdef _WIN32
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

namespace allocations
{
Counter::Counter()
{
    // The tallies are reset before counting turns on; the flags are shared, so the first Counter
    // destroyed stops counting for any other.
    seen = 0;
    locksSeen = 0;
    counting = true;
    countingLocks = true;
}

Counter::~Counter()
{
    counting = false;
    countingLocks = false;
}

long Counter::count() const { return seen.load(); }
long Counter::locks() const { return locksSeen; }
} // namespace allocations

#ifdef __linux__
// Every pthread_mutex_lock of the binary (the framework's critical sections,
// std::mutex) comes here first.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Looked up once: RTLD_NEXT finds the next definition after this one, the C library's.
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingLocks)
        ++locksSeen;
    return real (mutex);
}

bool allocations::countsLocks() { return true; }
#else
bool allocations::countsLocks() { return false; }
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Frees are not counted, and plain blocks came from malloc, so free releases them.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
