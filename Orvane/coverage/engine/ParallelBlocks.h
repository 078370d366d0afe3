#pragma once
// Splits a run of cells into blocks and works through them on the calling thread together with a
// few helper threads of a pool kept for this purpose (so shadow tasks on the global pool never
// hold up an estimate). Returns when every block is done.

#include <cstddef>
#include <functional>

namespace orvane {

void forEachBlock(std::size_t count, std::size_t blockSize,
                  const std::function<void(std::size_t begin, std::size_t end)>& work);

// At most this many helper threads join the calling thread from now on (0: the calling thread
// alone, as on a one-core machine); a negative count restores the default. For measuring.
void setBlockHelperLimit(int helpers);

} // namespace orvane
