/*
 * Runs numbered work items on threads that each claim the next index from one atomic counter, the
 * calling thread among them; the first exception is kept and rethrown once every thread has
 * joined.
 */
#include "base/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tolmara {

int WorkerCount(int requested) {
    if (requested > 0)
        return requested;
    // hardware_concurrency can report 0 when unknown, so at least one worker is used.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool ForEachIndex(std::size_t count, int threads, const std::atomic<bool>& cancel,
                  const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto worker = [&] {
        try {
            for (std::size_t i = next++; i < count; i = next++) {
                if (cancel.load(std::memory_order_relaxed))
                    return;
                work(i);
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = count; // stop the others at their next item
        }
    };
    // No more workers than items: 3 items with 8 requested gives 3 workers, and 0 items still
    // gives 1, the caller, which finds nothing to do.
    const int workers = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(WorkerCount(threads)), std::max<std::size_t>(count, 1)));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return !cancel.load();
}

} // namespace tolmara
