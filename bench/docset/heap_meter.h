#pragma once
// Counts the heap bytes (0 under AddressSanitizer) this program allocates while asked to, and their
// peak, by wrapping the C allocator (glibc). Qt's containers allocate through it, as does operator new.

#include <cstddef>

namespace bench {

// Counting is off until started, so that timed loops pay only a test per allocation.
// Starts counting from zero: what is allocated (less what is freed) from now on.
void StartHeapMeter();
// Stops counting and answers the peak of that count since the start (0 under
// AddressSanitizer).
std::size_t StopHeapMeter();

}  // namespace bench
