/*
 * Defines malloc, calloc, realloc and free for the whole program, each handing the work to its
 * __libc_ counterpart. While counting is on, added raises inUse by a block's usable size and lifts
 * peak when it is passed, and removed lowers inUse. StartHeapMeter zeroes both before it turns
 * counting on; StopHeapMeter turns it off and answers peak. The state is atomic because several
 * threads may allocate at once.
 */
#include "bench/docset/heap_meter.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_HEAP_METER_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARN_HEAP_METER_OFF 1
#endif

// Under AddressSanitizer the allocator is the sanitizer's: nothing is counted there.
#ifndef TARN_HEAP_METER_OFF

#include <atomic>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

// Signed: a block allocated before the start may be freed while counting.
std::atomic<bool> counting{false};
std::atomic<std::ptrdiff_t> inUse{0};
std::atomic<std::ptrdiff_t> peak{0};

void added(void* p) {
    if (p && counting.load(std::memory_order_relaxed)) {
        const std::ptrdiff_t now = inUse += static_cast<std::ptrdiff_t>(malloc_usable_size(p));
        std::ptrdiff_t seen = peak.load();
        // A failed exchange reloads seen, so the loop ends once peak is at least now.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
}

void removed(void* p) {
    if (p && counting.load(std::memory_order_relaxed)) {
        inUse -= static_cast<std::ptrdiff_t>(malloc_usable_size(p));
    }
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    added(p);
    return p;
}

void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    added(p);
    return p;
}

void* realloc(void* old, size_t size) {
    // Taken off first, because the old block may be gone after the call. If the call fails, the
    // old block is still held and is counted back in.
    removed(old);
    void* p = __libc_realloc(old, size);
    if (p) {
        added(p);
    } else if (old && size != 0) {
        added(old);
    }
    return p;
}

void free(void* p) {
    removed(p);
    __libc_free(p);
}

}  // extern "C"

#endif  // TARN_HEAP_METER_OFF

namespace bench {

#ifdef TARN_HEAP_METER_OFF
void StartHeapMeter() {}
std::size_t StopHeapMeter() {
    return 0;
}
#else
void StartHeapMeter() {
    inUse.store(0);
    peak.store(0);
    counting.store(true);
}

std::size_t StopHeapMeter() {
    counting.store(false);
    return static_cast<std::size_t>(peak.load());
}
#endif

}  // namespace bench
