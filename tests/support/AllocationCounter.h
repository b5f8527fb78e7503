#pragma once

// Counts heap allocations. Linking AllocationCounter.cpp replaces the global
// operator new and delete of the whole binary, so a test executable that
// uses it is one of its own.
namespace allocations
{
// Counts every allocation between construction and count().
class Counter
{
public:
    Counter();
    ~Counter();
    long count() const;

    Counter (const Counter&) = delete;
    Counter& operator= (const Counter&) = delete;
};
} // namespace allocations
