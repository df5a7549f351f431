#pragma once
// Counts the program's heap allocations through operator new, for benchmarks
// that show a path allocates nothing. Linking AllocationCounter.cpp replaces
// the global operator new of the whole program.

long AllocationCount();
