#pragma once
// The heap in use, for the benchmarks that show memory staying flat over a long run.
#include <malloc.h>

namespace benchsupport {

// The bytes the heap has handed out and not had back (small blocks and mapped ones).
inline double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

}  // namespace benchsupport
