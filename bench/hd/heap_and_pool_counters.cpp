/*
 * Counts heap allocations made through the malloc family, and tasks handed to QThreadPool::start
 * with a std::function, in two process-wide atomics. Each counting function forwards to the C
 * library's __libc_* entry points or, for the pool, to the next definition of the same symbol
 * found through dlsym. free is forwarded without being counted, so the heap figure counts
 * allocations, not live blocks. Callers read the two totals before and after the work they measure
 * and take the difference.
 */
#include "bench/hd/heap_and_pool_counters.h"

#include <dlfcn.h>

#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <functional>

namespace {
// Relaxed ordering is enough because only the running total matters, not its order against other
// memory accesses; any thread may add to it.
std::atomic<uint64_t> g_heap{0};
std::atomic<uint64_t> g_pool{0};
}  // namespace

uint64_t heap_allocations() {
    return g_heap.load(std::memory_order_relaxed);
}

uint64_t thread_pool_starts() {
    return g_pool.load(std::memory_order_relaxed);
}

// Under AddressSanitizer the sanitizer owns the allocator (and frees blocks
// it made itself), so the heap is not counted there and the count stays 0.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    // Each call adds one whatever its size, so a zero-byte request counts the same as a large one.
    g_heap.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    g_heap.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    // realloc counts once per call, whether it grows, shrinks, or gets a null block.
    g_heap.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
    g_heap.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    g_heap.fetch_add(1, std::memory_order_relaxed);
    // aligned_alloc is served by __libc_memalign, so it is counted and allocated like memalign.
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    g_heap.fetch_add(1, std::memory_order_relaxed);
    void* block = __libc_memalign(alignment, size);
    // On failure the result is ENOMEM and *out is left as it was, but the attempt has already been
    // counted.
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
void free(void* block) {
    __libc_free(block);
}
}
#endif

// The raster engine hands its span tasks to the pool through this overload.
void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    // The task is counted before it is forwarded, so the count holds even if the pool then runs it
    // in the calling thread.
    g_pool.fetch_add(1, std::memory_order_relaxed);
    using Start = void (*)(QThreadPool*, std::function<void()>, int);
    // The lookup happens once, on the first call, through a function-local static; the mangled
    // name is start(std::function<void()>, int).
    static const auto next =
        reinterpret_cast<Start>(dlsym(RTLD_NEXT, "_ZN11QThreadPool5startESt8functionIFvvEEi"));
    next(this, std::move(functionToRun), priority);
}
