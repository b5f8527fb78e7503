#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#ifdef _WIN32
 #include <malloc.h>
#endif
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> seen { 0 };

void note()
{
    if (counting.load (std::memory_order_relaxed))
        seen.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size)
{
    note();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    note();
    const auto a = static_cast<std::size_t> (align);
#ifdef _WIN32 // no aligned_alloc: the C runtime's own pair
    if (void* p = _aligned_malloc (size == 0 ? 1 : size, a))
#else
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
#endif
        return p;
    throw std::bad_alloc();
}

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
    seen = 0;
    counting = true;
}

Counter::~Counter() { counting = false; }

long Counter::count() const { return seen.load(); }
} // namespace allocations

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
