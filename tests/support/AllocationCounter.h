#pragma once

// Counts heap allocations, and on Linux the mutexes locked. Linking
// AllocationCounter.cpp replaces the global operator new and delete of the
// whole binary (and pthread_mutex_lock on Linux), so a test executable that
// uses it is one of its own.
namespace allocations
{
// Whether locks() counts anything on this platform.
bool countsLocks();

// Counts every allocation between construction and count(), and every mutex
// the constructing thread locks meanwhile.
class Counter
{
public:
    Counter();
    ~Counter();
    long count() const;
    long locks() const;

    Counter (const Counter&) = delete;
    Counter& operator= (const Counter&) = delete;
};
} // namespace allocations
