#pragma once
// Counts the heap bytes (0 under AddressSanitizer) this program holds, and their peak, by wrapping the C
// allocator (glibc). Qt's containers allocate through it, as does operator new.

#include <cstddef>

namespace bench {

std::size_t HeapInUse();
std::size_t HeapPeak();
// Starts a new peak at the present use.
void ResetHeapPeak();

}  // namespace bench
