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

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void added(void* p) {
    if (p) {
        const std::size_t now = inUse += malloc_usable_size(p);
        std::size_t seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
}

void removed(void* p) {
    if (p) {
        inUse -= malloc_usable_size(p);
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
std::size_t HeapInUse() {
    return 0;
}
std::size_t HeapPeak() {
    return 0;
}
void ResetHeapPeak() {}
#else
std::size_t HeapInUse() {
    return inUse.load();
}

std::size_t HeapPeak() {
    return peak.load();
}

void ResetHeapPeak() {
    peak.store(inUse.load());
}

#endif

}  // namespace bench
