#pragma once
// Spreading independent work items over threads. Items are handed out one
// at a time from a shared counter, so uneven items balance themselves;
// cancel is honoured between items.

#include <atomic>
#include <cstddef>
#include <functional>

namespace tolmara {

// Number of worker threads for a request of `requested` (0 = all cores).
int WorkerCount(int requested);

// Calls work(i) for every i in 0..count-1 on up to `threads` threads.
// Returns false when cancel was requested before all items ran.
bool ForEachIndex(std::size_t count, int threads, const std::atomic<bool>& cancel,
                  const std::function<void(std::size_t)>& work);

} // namespace tolmara
