// Counters for the frame benchmarks: every heap block the process allocates
// (malloc and its family, which operator new and Qt's containers both come
// down to) and every task handed to Qt's thread pool by the raster engine.
// The counting functions stand in for the C library's and Qt's own (the
// program's definitions come first when the libraries' calls are bound), and
// each passes the call on. Under AddressSanitizer the heap is not counted
// (heap_allocations() stays 0).
#pragma once

#include <cstdint>

uint64_t heap_allocations();
uint64_t thread_pool_starts();
