#pragma once

#include <atomic>

// Counts heap allocations made on any thread while a scope is alive.
struct AllocationCounter
{
    AllocationCounter();
    ~AllocationCounter();
    long count() const;
};
